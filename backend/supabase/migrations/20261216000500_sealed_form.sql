-- The server keeps the form of an account's personal fields in step with its encryption.
--
-- Each device checks the account's e2ee_config before it pushes, but a push whose check came
-- just before another device switched encryption on still lands plain (and one that came just
-- before a switch-off lands sealed, unreadable for devices without the retired key). Here the
-- write itself is checked: while the account has a configuration, personal fields must be
-- sealed (null, with the envelope in `enc`); without one, no new envelope is accepted. A refused
-- push fails, its rows stay pending on the device, and its next sync follows the account.
-- A client may name the salt of the configuration it sealed under in `sealed_with`: an envelope
-- made under a configuration the account no longer has (switched off and on again with a new
-- passphrase meanwhile) is refused too, since no device with the current key could open it.
-- Like `expected_changed_at`, the column is only checked, never stored.
--
-- Writing e2ee_config takes the account's change lock, the one every row write takes before it
-- is stamped, so a write and a switch of the configuration never overlap: the check below always
-- sees the configuration as it stands when the row commits.
-- Safe to run again.

alter table public.contacts       add column if not exists sealed_with text;
alter table public.rel_categories add column if not exists sealed_with text;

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
  account_salt text;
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
  select c.salt into account_salt from public.e2ee_config c where c.user_id = new.user_id;
  if found then
    if plain then
      raise exception '% %: personal fields must be sealed: the account has end-to-end encryption', tg_table_name, new.id
        using errcode = '23514';
    end if;
    if new.sealed_with is not null and new.sealed_with is distinct from account_salt then
      raise exception '% %: sealed with a key the account no longer uses', tg_table_name, new.id
        using errcode = '23514';
    end if;
  elsif sealed and (tg_op = 'INSERT' or new.enc is distinct from old.enc) then
    raise exception '% %: the account has no end-to-end encryption; sealed rows are not accepted', tg_table_name, new.id
      using errcode = '23514';
  end if;
  -- Checked here, on the row as proposed; the update of an upsert sees it cleared.
  new.sealed_with := null;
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
