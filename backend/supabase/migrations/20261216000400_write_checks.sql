-- Checks the server makes on a write of a contact or category, in two triggers around
-- stamp_change (triggers of one event fire in name order): guard_resend first, so a skipped copy
-- takes no stamp; verify_sealed_form after it, once the account's change lock is held.
-- Safe to run again.

-- A copy sent back only while the server still holds the version it was made from.
--
-- A device that pulls rows in a form the account no longer has (plain rows of an encrypted
-- account, rows sealed with a retired key, sealed rows after encryption was switched off) sends
-- them back in the account's form. Between its pull and its send another device may write a
-- newer version; a plain upsert of the copy would overwrite that edit. Such a copy names the
-- change stamp it was pulled with in `expected_changed_at`, and is written only while the row
-- still carries that stamp. Other writes leave the column out and are not affected; it is
-- never stored (always null on the server).

alter table public.contacts       add column if not exists expected_changed_at timestamptz;
alter table public.rel_categories add column if not exists expected_changed_at timestamptz;

create or replace function public.tenvra_guard_resend() returns trigger
language plpgsql as $$
begin
  if new.expected_changed_at is null then
    return new;
  end if;
  if tg_op = 'INSERT' then
    -- An upsert inserts first and turns into an update on conflict; the expected stamp must
    -- reach the update, so it is kept here. A copy of a row the server no longer has is dropped:
    -- it would bring the row back.
    if tg_table_name = 'contacts' then
      if not exists (select 1 from public.contacts where id = new.id) then return null; end if;
    elsif not exists (select 1 from public.rel_categories where id = new.id) then
      return null;
    end if;
    return new;
  end if;
  if old.changed_at is distinct from new.expected_changed_at then
    return null;  -- moved on since the copy was pulled: the sender's next pull brings it
  end if;
  new.expected_changed_at := null;
  return new;
end $$;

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

do $$
declare t text;
begin
  foreach t in array array['contacts', 'rel_categories'] loop
    execute format('drop trigger if exists guard_resend on public.%I', t);
    execute format('create trigger guard_resend before insert or update on public.%I
                    for each row execute function public.tenvra_guard_resend()', t);
    execute format('drop trigger if exists verify_sealed_form on public.%I', t);
    execute format('create trigger verify_sealed_form before insert or update on public.%I
                    for each row execute function public.tenvra_check_sealed_form()', t);
  end loop;
end $$;
