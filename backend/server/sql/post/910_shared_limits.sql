-- Sign-in and mail limits shared by every tenvra-server process on this database. Keys are kept
-- as hashes of their lower() form: an address folds here exactly as the users' unique index
-- folds it (the Kelvin sign is a k), and a long key costs no more than a short one.
create table if not exists auth.rate_events (
  bucket   text not null,
  key_hash bytea not null,
  at       timestamptz not null default clock_timestamp()
);
create index if not exists rate_events_key on auth.rate_events (bucket, key_hash, at);
create index if not exists rate_events_at on auth.rate_events (at);
grant select, insert, delete on auth.rate_events to tenvra_server;

-- Answers 0 and records the event when the key had fewer than p_max events in the window;
-- otherwise the seconds until one ages out. p_record = false only asks.
create or replace function auth.tenvra_take_attempt(p_bucket text, p_key text, p_max integer,
                                                    p_window_seconds integer, p_record boolean)
returns integer language plpgsql as $$
declare
  h bytea := sha256(convert_to(lower(p_key), 'UTF8'));
  since timestamptz := clock_timestamp() - make_interval(secs => p_window_seconds);
  n integer;
  oldest timestamptz;
begin
  -- One decision at a time per key, across processes.
  perform pg_advisory_xact_lock(hashtextextended('tenvra_rate:' || p_bucket || ':' || encode(h, 'hex'), 0));
  delete from auth.rate_events where bucket = p_bucket and key_hash = h and at <= since;
  select count(*), min(at) into n, oldest from auth.rate_events where bucket = p_bucket and key_hash = h;
  if n >= p_max then
    return greatest(1, ceil(extract(epoch from oldest + make_interval(secs => p_window_seconds) - clock_timestamp())))::integer;
  end if;
  if p_record then
    insert into auth.rate_events (bucket, key_hash) values (p_bucket, h);
    -- Now and then forget the keys nobody tried again; no window is longer than a day.
    if random() < 0.01 then
      delete from auth.rate_events where at < clock_timestamp() - interval '1 day';
    end if;
  end if;
  return 0;
end $$;
revoke all on function auth.tenvra_take_attempt(text, text, integer, integer, boolean) from public;
grant execute on function auth.tenvra_take_attempt(text, text, integer, integer, boolean) to tenvra_server;
