-- The daily mail of contacts due for a reminder: each account opts in for itself (row-level
-- security), and only the service role reads who is due across accounts.
-- Every statement is safe to run again.

create table if not exists public.reminder_mail (
  user_id    text primary key,
  enabled    integer not null default 1,
  -- The account's days turn at midnight in this zone (an IANA name such as Asia/Shanghai).
  time_zone  text not null default 'UTC',
  updated_at text
);

-- An unknown zone would fail every later digest; it is refused when written instead.
create or replace function public.tenvra_check_time_zone() returns trigger
language plpgsql set search_path = public, pg_catalog as $$
begin
  if not exists (select 1 from pg_catalog.pg_timezone_names where name = new.time_zone) then
    raise exception 'unknown time zone: %', new.time_zone using errcode = '22023';
  end if;
  return new;
end $$;

drop trigger if exists tenvra_reminder_mail_zone on public.reminder_mail;
create trigger tenvra_reminder_mail_zone before insert or update on public.reminder_mail
  for each row execute function public.tenvra_check_time_zone();

alter table public.reminder_mail enable row level security;
drop policy if exists owner_select on public.reminder_mail;
drop policy if exists owner_insert on public.reminder_mail;
drop policy if exists owner_update on public.reminder_mail;
drop policy if exists owner_delete on public.reminder_mail;
create policy owner_select on public.reminder_mail for select to authenticated using (user_id = auth.uid()::text);
create policy owner_insert on public.reminder_mail for insert to authenticated with check (user_id = auth.uid()::text);
create policy owner_update on public.reminder_mail for update to authenticated
  using (user_id = auth.uid()::text) with check (user_id = auth.uid()::text);
create policy owner_delete on public.reminder_mail for delete to authenticated using (user_id = auth.uid()::text);
grant select, insert, update, delete on public.reminder_mail to authenticated;
revoke all on public.reminder_mail from anon;

-- The local day each account was last mailed; kept by the mailer alone.
create table if not exists public.reminder_mail_sent (
  user_id text primary key,
  day     date not null
);
alter table public.reminder_mail_sent enable row level security;
revoke all on public.reminder_mail_sent from anon, authenticated;

-- A client's time stamp as a time, or null when it is not one (a bad row must not stop the mail).
create or replace function public.tenvra_try_timestamptz(p_text text) returns timestamptz
language plpgsql immutable as $$
begin
  return p_text::timestamptz;
exception when others then
  return null;
end $$;

-- Claims today's digest for every opted-in account whose local hour has reached p_hour, that has
-- not had one today and has someone due, and returns what the mail says. A contact is due when its
-- reminder is on and its last contact lies the reminder's days back in the account's local days;
-- never contacted, from the day the reminder was set. Accounts with end-to-end encryption get no
-- names: the server cannot read them anyway.
create or replace function public.tenvra_claim_reminder_digests(p_hour integer)
returns table (user_id text, email text, encrypted boolean, due_count integer, names text[], overdue integer[], day date)
language plpgsql security definer set search_path = public, pg_catalog as $$
#variable_conflict use_column
begin
  return query
  with accounts as (
    select m.user_id, u.email, m.time_zone, (now() at time zone m.time_zone) as local_now,
           exists (select 1 from public.e2ee_config e where e.user_id = m.user_id) as encrypted
    from public.reminder_mail m
    join auth.users u on u.id::text = m.user_id
    where m.enabled = 1
  ),
  ready as (
    select a.* from accounts a
    where extract(hour from a.local_now) >= p_hour
      and not exists (select 1 from public.reminder_mail_sent s
                      where s.user_id = a.user_id and s.day >= a.local_now::date)
  ),
  due as (
    select a.user_id, c.name, c.id,
           a.local_now::date - (case
             when public.tenvra_try_timestamptz(c.last_contact_at) is not null
               then (public.tenvra_try_timestamptz(c.last_contact_at) at time zone a.time_zone)::date + greatest(r.frequency_days, 1)
             else least((coalesce(public.tenvra_try_timestamptz(r.updated_at), now()) at time zone a.time_zone)::date,
                        a.local_now::date)
           end) as overdue
    from ready a
    join public.reminders r on r.user_id = a.user_id and r.enabled = 1 and r.deleted_at is null
    join public.contacts c on c.user_id = a.user_id and c.id = r.contact_id and c.deleted_at is null
  ),
  digests as (
    select a.user_id, a.email, a.encrypted, a.local_now::date as day,
           count(*)::integer as due_count,
           case when a.encrypted then null
                else (array_agg(coalesce(d.name, '—') order by d.overdue desc, d.name, d.id))[1:50] end as names,
           case when a.encrypted then null
                else (array_agg(d.overdue::integer order by d.overdue desc, d.name, d.id))[1:50] end as overdue
    from ready a join due d on d.user_id = a.user_id
    where d.overdue >= 0
    group by a.user_id, a.email, a.encrypted, a.local_now
  ),
  claimed as (
    insert into public.reminder_mail_sent as s (user_id, day)
    select g.user_id, g.day from digests g
    on conflict on constraint reminder_mail_sent_pkey do update set day = excluded.day where s.day < excluded.day
    returning s.user_id
  )
  select g.user_id, g.email, g.encrypted, g.due_count, g.names, g.overdue, g.day
  from digests g join claimed c on c.user_id = g.user_id;
end $$;
revoke all on function public.tenvra_claim_reminder_digests(integer) from public, anon, authenticated;
grant execute on function public.tenvra_claim_reminder_digests(integer) to service_role;

-- Gives a claimed day back when its mail could not be sent, so the next round tries again.
create or replace function public.tenvra_release_reminder_digest(p_user text, p_day date) returns void
language sql security definer set search_path = public as $$
  delete from public.reminder_mail_sent where user_id = p_user and day = p_day;
$$;
revoke all on function public.tenvra_release_reminder_digest(text, date) from public, anon, authenticated;
grant execute on function public.tenvra_release_reminder_digest(text, date) to service_role;
