-- Tenvra's tables as the desktop, web and mobile clients share them.
-- Every statement is safe to run again: the self-hosted server applies this file at each start.

create table if not exists public.contacts (
  id                text primary key,
  user_id           text not null,
  name              text,
  role              text,
  company           text,
  industry          text,
  city              text,
  phone             text,
  email             text,
  notes             text,
  resource_tags     text,
  met_at            text,
  birthday          text,
  preferences       text,
  strength          integer not null default 50,
  last_contact_at   text,
  interaction_count integer not null default 0,
  category_id       text,
  is_demo           integer not null default 0,
  created_at        text,
  updated_at        text,
  deleted_at        text,
  enc               text
);

create table if not exists public.rel_categories (
  id         text primary key,
  user_id    text not null,
  name       text,
  color      text,
  sort       integer not null default 0,
  preset_key text not null default '',
  created_at text,
  updated_at text,
  deleted_at text,
  enc        text
);

create table if not exists public.reminders (
  user_id        text not null,
  contact_id     text not null,
  frequency_days integer not null default 30,
  enabled        integer not null default 1,
  updated_at     text,
  deleted_at     text,
  primary key (user_id, contact_id)
);

create table if not exists public.e2ee_config (
  user_id    text primary key,
  salt       text not null,
  verifier   text not null,
  updated_at text
);

-- The clients' reads: the owner's live rows by strength or sort.
create index if not exists contacts_owner_strength on public.contacts (user_id, strength desc) where deleted_at is null;
create index if not exists rel_categories_owner_sort on public.rel_categories (user_id, sort) where deleted_at is null;
create index if not exists contacts_owner_category on public.contacts (user_id, category_id);

-- Row-level security: a user reaches only rows whose user_id is their own id. An upsert whose
-- conflict row belongs to someone else fails on the update check instead of overwriting it.
alter table public.contacts enable row level security;
alter table public.rel_categories enable row level security;
alter table public.reminders enable row level security;
alter table public.e2ee_config enable row level security;

do $$
declare t text;
begin
  foreach t in array array['contacts', 'rel_categories', 'reminders', 'e2ee_config'] loop
    execute format('drop policy if exists owner_select on public.%I', t);
    execute format('drop policy if exists owner_insert on public.%I', t);
    execute format('drop policy if exists owner_update on public.%I', t);
    execute format('drop policy if exists owner_delete on public.%I', t);
    execute format('create policy owner_select on public.%I for select to authenticated using (user_id = auth.uid()::text)', t);
    execute format('create policy owner_insert on public.%I for insert to authenticated with check (user_id = auth.uid()::text)', t);
    execute format('create policy owner_update on public.%I for update to authenticated using (user_id = auth.uid()::text) with check (user_id = auth.uid()::text)', t);
    execute format('create policy owner_delete on public.%I for delete to authenticated using (user_id = auth.uid()::text)', t);
    execute format('grant select, insert, update, delete on public.%I to authenticated', t);
    execute format('revoke all on public.%I from anon', t);
  end loop;
end $$;

grant usage on schema public to anon, authenticated;
