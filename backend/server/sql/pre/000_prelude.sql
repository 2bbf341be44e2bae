-- What a hosted project already has and tenvra-server must make itself before the shared
-- migrations run: the request roles, the auth schema with its users, and auth.uid().
-- Safe to run again.

do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'anon') then create role anon nologin; end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticated') then create role authenticated nologin; end if;
  if not exists (select 1 from pg_roles where rolname = 'service_role') then create role service_role nologin bypassrls; end if;
  -- The server logs in as this role and takes on the request's role per transaction, as the
  -- hosted table API does; it is no superuser, so row-level security always applies.
  if not exists (select 1 from pg_roles where rolname = 'tenvra_server') then create role tenvra_server login noinherit; end if;
end $$;
grant anon, authenticated, service_role to tenvra_server;

create extension if not exists pgcrypto;

create schema if not exists auth;
grant usage on schema auth to anon, authenticated, service_role, tenvra_server;

create table if not exists auth.users (
  id                 uuid primary key default gen_random_uuid(),
  email              text not null,
  encrypted_password text not null,
  email_confirmed_at timestamptz,
  last_sign_in_at    timestamptz,
  raw_user_meta_data jsonb not null default '{}'::jsonb,
  created_at         timestamptz not null default now(),
  updated_at         timestamptz not null default now()
);
create unique index if not exists users_email_key on auth.users (lower(email));

create table if not exists auth.sessions (
  id         uuid primary key default gen_random_uuid(),
  user_id    uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now()
);

-- Refresh tokens are stored as hashes; a used one stays as a tombstone so reuse is recognised.
create table if not exists auth.refresh_tokens (
  token_hash text primary key,
  session_id uuid not null references auth.sessions (id) on delete cascade,
  user_id    uuid not null references auth.users (id) on delete cascade,
  revoked    boolean not null default false,
  created_at timestamptz not null default now()
);

-- When a session was last refreshed (idle ones are purged) and when a token was used (a short
-- reuse grace, and old tombstones are purged).
alter table auth.sessions add column if not exists refreshed_at timestamptz not null default now();
alter table auth.refresh_tokens add column if not exists revoked_at timestamptz;

-- Codes mailed for recovery and confirmation, stored as hashes.
create table if not exists auth.one_time_codes (
  user_id    uuid not null references auth.users (id) on delete cascade,
  purpose    text not null,
  code_hash  text not null,
  expires_at timestamptz not null,
  attempts   integer not null default 0,
  primary key (user_id, purpose)
);

grant select, insert, update, delete on all tables in schema auth to tenvra_server;

create or replace function auth.uid() returns uuid language sql stable as $$
  select nullif(coalesce(nullif(current_setting('request.jwt.claim.sub', true), ''),
                         nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub'), '')::uuid
$$;

create or replace function auth.role() returns text language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claim.role', true), ''),
                  nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'role')
$$;

create or replace function auth.jwt() returns jsonb language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
$$;
