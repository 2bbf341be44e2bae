-- tenvra-server's realtime feed: each change of a watched table wakes the server with the row's
-- identity; the server reads the row itself and hands it only to its owner's subscribers.
-- The payload stays small on purpose: a notification is limited to 8000 bytes and a contact's
-- notes or envelope can be longer.
create or replace function public.tenvra_notify_change() returns trigger
language plpgsql as $$
declare
  r record := case when tg_op = 'DELETE' then old else new end;
begin
  perform pg_notify('tenvra_changes', json_build_object(
    'table', tg_table_name, 'type', tg_op, 'id', r.id, 'user_id', r.user_id,
    'at', to_char(clock_timestamp() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'))::text);
  return null;
end $$;

do $$
declare t text;
begin
  foreach t in array array['contacts', 'rel_categories'] loop
    execute format('drop trigger if exists notify_change on public.%I', t);
    execute format('create trigger notify_change after insert or update or delete on public.%I
                    for each row execute function public.tenvra_notify_change()', t);
  end loop;
end $$;

grant select on public.contacts, public.rel_categories to service_role;
grant execute on function public.tenvra_take_ai_call(text, integer) to service_role;
grant select, insert, update on public.ai_usage to service_role;
