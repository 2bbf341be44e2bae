-- Every new account starts with the five preset categories (their names stay empty: the clients
-- show a preset's label in the user's language).
create or replace function public.tenvra_create_presets() returns trigger
language plpgsql security definer set search_path = public as $$
declare
  stamp text := to_char(clock_timestamp() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"');
begin
  insert into public.rel_categories (id, user_id, name, color, sort, preset_key, created_at, updated_at)
  select gen_random_uuid()::text, new.id::text, '', p.color, p.sort, p.key, stamp, stamp
  from (values ('core', '#e0504f', 1), ('strong', '#d48a20', 2), ('medium', '#34c759', 3),
               ('weak', '#4aa3df', 4), ('normal', '#8a94a6', 5)) as p(key, color, sort)
  where not exists (select 1 from public.rel_categories c where c.user_id = new.id::text and c.preset_key = p.key);
  return new;
end $$;

drop trigger if exists tenvra_presets_on_signup on auth.users;
create trigger tenvra_presets_on_signup after insert on auth.users
  for each row execute function public.tenvra_create_presets();

-- Realtime feed of the two tables the clients watch.
do $$
begin
  if not exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
    create publication supabase_realtime;
  end if;
  if not exists (select 1 from pg_publication_tables where pubname = 'supabase_realtime' and tablename = 'contacts') then
    alter publication supabase_realtime add table public.contacts;
  end if;
  if not exists (select 1 from pg_publication_tables where pubname = 'supabase_realtime' and tablename = 'rel_categories') then
    alter publication supabase_realtime add table public.rel_categories;
  end if;
end $$;
