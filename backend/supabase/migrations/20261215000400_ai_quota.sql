-- Per-user daily allowance of the ai-assist function. Only the function (service role) touches it.
create table if not exists public.ai_usage (
  user_id text not null,
  day     date not null,
  calls   integer not null default 0,
  primary key (user_id, day)
);
alter table public.ai_usage enable row level security;
revoke all on public.ai_usage from anon, authenticated;

-- Counts one call and tells whether it is within the day's allowance.
create or replace function public.tenvra_take_ai_call(p_user text, p_limit integer) returns boolean
language sql security definer set search_path = public as $$
  insert into public.ai_usage as u (user_id, day, calls) values (p_user, current_date, 1)
  on conflict (user_id, day) do update set calls = u.calls + 1
  returning calls <= p_limit;
$$;
revoke all on function public.tenvra_take_ai_call(text, integer) from public, anon, authenticated;
