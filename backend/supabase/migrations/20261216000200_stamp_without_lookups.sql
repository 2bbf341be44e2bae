-- A large push stamps each row without a lookup. The stamp must be written into each row, so it
-- stays a row trigger (a statement trigger could only stamp the rows by writing them again); but
-- only the first row of an owner in a transaction takes the owner's lock and reads the latest
-- stamp. While that lock is held nobody else can stamp the owner, so the stamp this transaction
-- gave last is the latest there is: it is remembered in a transaction-local setting and the
-- next rows follow from it. The stamps are exactly those the lookup would give.
-- Safe to run again.

create or replace function public.tenvra_stamp_change() returns trigger
language plpgsql as $$
declare
  key text := txid_current()::text || '/' || tg_table_name || '/' || new.user_id || '/';
  last text := current_setting('tenvra.last_stamp', true);
  latest timestamptz;
begin
  if last is not null and starts_with(last, key) then
    latest := substr(last, length(key) + 1)::timestamptz;
  else
    perform pg_advisory_xact_lock(hashtextextended('tenvra_change:' || new.user_id, 0));
    -- Static statements per table keep their plans cached.
    if tg_table_name = 'contacts' then
      select max(changed_at) into latest from public.contacts where user_id = new.user_id;
    elsif tg_table_name = 'rel_categories' then
      select max(changed_at) into latest from public.rel_categories where user_id = new.user_id;
    else
      select max(changed_at) into latest from public.reminders where user_id = new.user_id;
    end if;
  end if;
  new.changed_at := greatest(clock_timestamp(), coalesce(latest + interval '1 microsecond', '-infinity'));
  perform set_config('tenvra.last_stamp', key || new.changed_at::text, true);
  return new;
end $$;
