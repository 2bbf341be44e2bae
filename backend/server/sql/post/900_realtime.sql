-- tenvra-server's realtime feed: each statement that changes a watched table wakes every server
-- process with one notice per owner. Inserted and updated rows are named by the range of change
-- stamps the statement gave them (the server reads them once, by the owner's stamp index);
-- deleted rows by their ids. A notification is limited to 8000 bytes and a contact's notes or
-- envelope can be longer, so rows themselves never travel in a notice.
-- Statement-level triggers with transition tables: one trigger per event, as PostgreSQL requires.
-- The watched tables are those of the supabase_realtime publication, as on the hosted backend; the
-- server checks at start that they are the ones it delivers (realtime/watched_tables.hpp).

create or replace function public.tenvra_notify_rows() returns trigger
language plpgsql as $$
declare
  at text := to_char(clock_timestamp() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"');
  g record;
begin
  for g in select user_id, min(changed_at) as lo, max(changed_at) as hi from changed_rows group by user_id loop
    perform pg_notify('tenvra_changes', json_build_object(
      'table', tg_table_name, 'type', tg_op, 'user_id', g.user_id, 'from', g.lo, 'to', g.hi, 'at', at)::text);
  end loop;
  return null;
end $$;

create or replace function public.tenvra_notify_deleted() returns trigger
language plpgsql as $$
declare
  at text := to_char(clock_timestamp() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"');
  r record;
  owner text;
  ids jsonb := '[]';
  size integer := 0;
begin
  for r in select user_id, id from changed_rows order by user_id loop
    -- Ids longer than a notice can carry are left to the next pull.
    continue when length(r.id) > 1000;
    if owner is not null and (r.user_id <> owner or size + length(r.id) > 6000) then
      perform pg_notify('tenvra_changes', json_build_object(
        'table', tg_table_name, 'type', 'DELETE', 'user_id', owner, 'ids', ids, 'at', at)::text);
      ids := '[]';
      size := 0;
    end if;
    owner := r.user_id;
    ids := ids || to_jsonb(r.id);
    size := size + length(r.id) + 4;
  end loop;
  if owner is not null then
    perform pg_notify('tenvra_changes', json_build_object(
      'table', tg_table_name, 'type', 'DELETE', 'user_id', owner, 'ids', ids, 'at', at)::text);
  end if;
  return null;
end $$;

do $$
declare t text;
begin
  for t in select tablename from pg_publication_tables where pubname = 'supabase_realtime' and schemaname = 'public'
  loop
    -- The single trigger of earlier versions.
    execute format('drop trigger if exists notify_change on public.%I', t);
    execute format('drop trigger if exists notify_inserted on public.%I', t);
    execute format('create trigger notify_inserted after insert on public.%I referencing new table as changed_rows
                    for each statement execute function public.tenvra_notify_rows()', t);
    execute format('drop trigger if exists notify_updated on public.%I', t);
    execute format('create trigger notify_updated after update on public.%I referencing new table as changed_rows
                    for each statement execute function public.tenvra_notify_rows()', t);
    execute format('drop trigger if exists notify_deleted on public.%I', t);
    execute format('create trigger notify_deleted after delete on public.%I referencing old table as changed_rows
                    for each statement execute function public.tenvra_notify_deleted()', t);
    -- The change listener reads the changed rows as the service role.
    execute format('grant select on public.%I to service_role', t);
  end loop;
end $$;
drop function if exists public.tenvra_notify_change();

-- Ended sign-in sessions (sign-out, reuse of a spent refresh token, a deleted user): every server
-- process stops the realtime channels signed in with them.
create or replace function auth.tenvra_notify_sessions_ended() returns trigger
language plpgsql as $$
declare
  g record;
  i integer;
begin
  for g in select user_id, array_agg(id::text) as ids from ended group by user_id loop
    -- About 150 session ids fit in one notice.
    i := 1;
    while i <= array_length(g.ids, 1) loop
      perform pg_notify('tenvra_sessions', json_build_object('user_id', g.user_id, 'ids', to_jsonb(g.ids[i:i + 149]))::text);
      i := i + 150;
    end loop;
  end loop;
  return null;
end $$;
drop trigger if exists notify_sessions_ended on auth.sessions;
create trigger notify_sessions_ended after delete on auth.sessions referencing old table as ended
  for each statement execute function auth.tenvra_notify_sessions_ended();

grant execute on function public.tenvra_take_ai_call(text, integer) to service_role;
grant select, insert, update on public.ai_usage to service_role;
