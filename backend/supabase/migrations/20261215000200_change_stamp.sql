-- The backend's own change stamp. Pull cursors must not use updated_at: it is written by the
-- client's clock, so a row edited offline and pushed later, or pushed by a device whose clock is
-- behind, would carry a stamp older than other devices' cursors and never reach them.
--
-- changed_at is set on every insert and update from the server's clock. Writers of one owner take
-- a transaction-scoped lock before stamping, so an owner's stamps are handed out in commit order:
-- a reader can never see a stamp while a smaller one of the same owner is still uncommitted.
-- The stamp also never goes back, even if the server's clock does.

alter table public.contacts       add column if not exists changed_at timestamptz;
alter table public.rel_categories add column if not exists changed_at timestamptz;
alter table public.reminders      add column if not exists changed_at timestamptz;

create index if not exists contacts_owner_changed       on public.contacts (user_id, changed_at);
create index if not exists rel_categories_owner_changed on public.rel_categories (user_id, changed_at);
create index if not exists reminders_owner_changed      on public.reminders (user_id, changed_at);

create or replace function public.tenvra_stamp_change() returns trigger
language plpgsql as $$
declare
  latest timestamptz;
begin
  perform pg_advisory_xact_lock(hashtextextended('tenvra_change:' || new.user_id, 0));
  -- Static statements per table keep their plans cached across the rows of a large upsert.
  if tg_table_name = 'contacts' then
    select max(changed_at) into latest from public.contacts where user_id = new.user_id;
  elsif tg_table_name = 'rel_categories' then
    select max(changed_at) into latest from public.rel_categories where user_id = new.user_id;
  else
    select max(changed_at) into latest from public.reminders where user_id = new.user_id;
  end if;
  new.changed_at := greatest(clock_timestamp(), coalesce(latest + interval '1 microsecond', '-infinity'));
  return new;
end $$;

do $$
declare t text;
begin
  foreach t in array array['contacts', 'rel_categories', 'reminders'] loop
    execute format('drop trigger if exists stamp_change on public.%I', t);
    execute format('create trigger stamp_change before insert or update on public.%I
                    for each row execute function public.tenvra_stamp_change()', t);
  end loop;
end $$;
