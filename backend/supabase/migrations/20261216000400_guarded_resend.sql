-- A copy sent back only while the server still holds the version it was made from.
--
-- A device that pulls rows in a form the account no longer has (plain rows of an encrypted
-- account, rows sealed with a retired key, sealed rows after encryption was switched off) sends
-- them back in the account's form. Between its pull and its send another device may write a
-- newer version; a plain upsert of the copy would overwrite that edit. Such a copy names the
-- change stamp it was pulled with in `expected_changed_at`, and is written only while the row
-- still carries that stamp. Other writes leave the column out and are not affected; it is
-- never stored (always null on the server).
-- Safe to run again.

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

-- Named to run before stamp_change (triggers of one event fire in name order), so a skipped
-- copy takes no stamp.
do $$
declare t text;
begin
  foreach t in array array['contacts', 'rel_categories'] loop
    execute format('drop trigger if exists guard_resend on public.%I', t);
    execute format('create trigger guard_resend before insert or update on public.%I
                    for each row execute function public.tenvra_guard_resend()', t);
  end loop;
end $$;
