-- The server keeps the form of an account's personal fields in step with its encryption.
--
-- Each device checks the account's e2ee_config before it pushes, but a push whose check came
-- just before another device switched encryption on still lands plain (and one that came just
-- before a switch-off lands sealed, unreadable for devices without the retired key). Here the
-- write itself is checked: while the account has a configuration, personal fields must be
-- sealed (null, with the envelope in `enc`); without one, no new envelope is accepted. A refused
-- push fails, its rows stay pending on the device, and its next sync follows the account.
--
-- Writing e2ee_config takes the account's change lock, the one every row write takes before it
-- is stamped, so a write and a switch of the configuration never overlap: the check below always
-- sees the configuration as it stands when the row commits.
-- Safe to run again.

create or replace function public.tenvra_lock_account() returns trigger
language plpgsql as $$
begin
  perform pg_advisory_xact_lock(hashtextextended('tenvra_change:' || coalesce(new.user_id, old.user_id), 0));
  return coalesce(new, old);
end $$;

drop trigger if exists lock_account on public.e2ee_config;
create trigger lock_account before insert or update or delete on public.e2ee_config
  for each row execute function public.tenvra_lock_account();

create or replace function public.tenvra_check_sealed_form() returns trigger
language plpgsql as $$
declare
  plain boolean;
  sealed boolean := coalesce(new.enc, '') <> '';
begin
  -- The fields sealed into `enc` (the clients' list of each table's personal fields).
  if tg_table_name = 'contacts' then
    plain := coalesce(new.name, '') <> '' or coalesce(new.role, '') <> '' or coalesce(new.company, '') <> ''
      or coalesce(new.industry, '') <> '' or coalesce(new.city, '') <> '' or coalesce(new.phone, '') <> ''
      or coalesce(new.email, '') <> '' or coalesce(new.notes, '') <> '' or coalesce(new.met_at, '') <> ''
      or coalesce(new.birthday, '') <> '' or coalesce(new.preferences, '') <> ''
      or coalesce(new.resource_tags, '') <> '';
  else
    plain := coalesce(new.name, '') <> '';
  end if;
  -- A volatile function's query sees what committed before it; the account's lock, held since
  -- the row was stamped, keeps a configuration write from committing in between.
  if exists (select 1 from public.e2ee_config where user_id = new.user_id) then
    if plain then
      raise exception '% %: personal fields must be sealed: the account has end-to-end encryption', tg_table_name, new.id
        using errcode = '23514';
    end if;
  elsif sealed and (tg_op = 'INSERT' or new.enc is distinct from old.enc) then
    raise exception '% %: the account has no end-to-end encryption; sealed rows are not accepted', tg_table_name, new.id
      using errcode = '23514';
  end if;
  return new;
end $$;

-- Named to run after stamp_change (triggers of one event fire in name order), which takes the
-- account's lock.
do $$
declare t text;
begin
  foreach t in array array['contacts', 'rel_categories'] loop
    execute format('drop trigger if exists verify_sealed_form on public.%I', t);
    execute format('create trigger verify_sealed_form before insert or update on public.%I
                    for each row execute function public.tenvra_check_sealed_form()', t);
  end loop;
end $$;
