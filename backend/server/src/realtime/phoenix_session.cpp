/*
 * Runs one WebSocket client from handshake to close, holding its joined channels and the queue of
 * frames still to be written. A message goes from read through on_message to a join, leave, token
 * update or heartbeat, and the next read starts only when that work is done, which may be later if
 * a session has to be looked up. Changes and sign-outs arrive from the hub and are posted to the
 * stream's executor before they touch the channels. Output passes through send, which keeps one
 * write running at a time and shuts a connection whose backlog grows too large.
 */
#include "realtime/phoenix_session.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <iostream>
#include <limits>
#include <map>

#include "realtime/channel_rules.hpp"
#include "realtime/phoenix_frame.hpp"
#include "util/text.hpp"

namespace tenvra::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using nlohmann::json;

namespace {

json ref_or_null(const std::string& s) {
  return s.empty() ? json(nullptr) : json(s);
}

// A frame as written: a small per-channel envelope around text shared with other recipients.
struct OutFrame {
  std::string head;
  std::shared_ptr<const std::string> shared;
  std::string tail;
  // Shared text counts in full for every frame that refers to it, so the backlog measures bytes to
  // be sent, not memory held.
  std::size_t size() const { return head.size() + (shared ? shared->size() : 0) + tail.size(); }
};

// Has to be owned by a shared_ptr, since pending handlers keep the session alive through
// shared_from_this. When the last of them is gone, the session is destroyed and its slot_
// reference goes with it.
class PhoenixSession : public Subscriber, public std::enable_shared_from_this<PhoenixSession> {
 public:
  PhoenixSession(asio::ip::tcp::socket socket, Services services, std::shared_ptr<void> slot)
      : ws_(std::move(socket)), services_(services), slot_(std::move(slot)) {}

  void start(http::BeastRequest request) {
    ws_.set_option(ws::stream_base::timeout::suggested(beast::role_type::server));
    // Changes are small frames sent as they come: none should wait for the previous one's ack.
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().set_option(asio::ip::tcp::no_delay(true), ignored);
    // A join with its bindings and a token is a few KiB; nothing larger is ever needed.
    ws_.read_message_max(kMaxMessageBytes);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->read();
    });
  }

  void offer(std::shared_ptr<const Change> change) override {
    // The lambda holds its own reference to the change, so the shared text outlives the publish
    // call that offered it.
    asio::post(ws_.get_executor(), [self = shared_from_this(), change] { self->deliver(*change); });
  }

  void sessions_ended(std::shared_ptr<const std::vector<std::string>> ids) override {
    asio::post(ws_.get_executor(), [self = shared_from_this(), ids] {
      for (auto it = self->channels_.begin(); it != self->channels_.end();) {
        const auto& who = it->second.who;
        // A channel with no identity is never ended here, and an identity without the claim is
        // looked up as empty text.
        bool ended = who && std::find(ids->begin(), ids->end(), who->claims.value("session_id", "")) != ids->end();
        it = ended ? self->close_channel(it) : std::next(it);
      }
    });
  }

 private:
  static constexpr std::size_t kMaxMessageBytes = 64 * 1024;
  static constexpr std::size_t kMaxChannels = 100;
  static constexpr std::size_t kMaxBindings = 100;
  // More than this waiting to be written means the client stopped reading: it is dropped.
  static constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;

  struct Channel {
    std::string join_ref;
    std::vector<Binding> bindings;
    std::optional<auth::Identity> who;
    double expires_at = std::numeric_limits<double>::infinity();
  };
  using Channels = std::map<std::string, Channel>;

  void attach(const Channel& c) {
    // The hub counts calls, so each attach must be paired with one detach under the same user_id.
    // The closed_ test also stops a session check that finishes after shut from registering the
    // connection again.
    if (!closed_ && receives_rows(c.who)) services_.hub.watch(c.who->user_id, shared_from_this());
  }
  void detach(const Channel& c) {
    // A closed connection left the hub with all its channels at once.
    if (!closed_ && receives_rows(c.who)) services_.hub.unwatch(c.who->user_id, this);
  }

  Channels::iterator close_channel(Channels::iterator it) {
    // This send can itself shut the connection. The iterator survives, because shut clears
    // channels_ in a later turn, and the detach below then does nothing, so the hub is not told
    // twice.
    send_json(json::array({ref_or_null(it->second.join_ref), nullptr, it->first, "phx_close", json::object()}));
    detach(it->second);
    return channels_.erase(it);
  }

  void read() {
    if (closed_) return;
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->shut();
      std::string text = beast::buffers_to_string(self->buffer_.data());
      // The text was copied out, so the buffer is emptied; otherwise the next message would be
      // appended to this one.
      self->buffer_.consume(self->buffer_.size());
      if (self->on_message(text)) self->read();
    });
  }

  // Ends the connection: it no longer receives anything and its queue is let go.
  // Callers may be walking the channels: they stay until a later turn lets them go.
  void shut() {
    if (closed_) return;
    // Has to come before closed_ is set, because detach does nothing on a closed connection and
    // the hub would keep its entries.
    for (const auto& [topic, channel] : channels_) detach(channel);
    closed_ = true;
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->channels_.clear(); });
    // The frame being written stays until its write completes with an error.
    while (queue_.size() > 1) queue_.pop_back();
    beast::get_lowest_layer(ws_).close();
  }

  void send(OutFrame frame) {
    if (closed_) return;
    queued_bytes_ += frame.size();
    // The new frame is included in the sum: with 16,777,000 bytes waiting, a 300-byte frame makes
    // 16,777,300, which exceeds the limit of 16,777,216 and drops the connection.
    if (queued_bytes_ > kMaxQueuedBytes) {
      std::clog << "[realtime] dropping a connection that stopped reading\n";
      return shut();
    }
    queue_.push_back(std::move(frame));
    // A size of 1 means no write was under way. Otherwise the running write's handler picks this
    // frame up, as the stream permits only one write at a time.
    if (queue_.size() == 1) write_next();
  }

  void send_json(const json& frame) { send({frame.dump(-1, ' ', false, json::error_handler_t::replace), nullptr, ""}); }

  void write_next() {
    // The buffers point into the front frame, so it stays queued until the handler runs. Frames
    // pushed behind it meanwhile are harmless, since a deque's push_back leaves references to its
    // elements valid.
    const OutFrame& f = queue_.front();
    std::array<asio::const_buffer, 3> parts{
        asio::buffer(f.head), f.shared ? asio::buffer(*f.shared) : asio::const_buffer(), asio::buffer(f.tail)};
    ws_.text(true);
    ws_.async_write(parts, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (self->queue_.empty()) return;
      self->queued_bytes_ -= self->queue_.front().size();
      self->queue_.pop_front();
      if (ec) return self->shut();
      if (!self->queue_.empty() && !self->closed_) self->write_next();
    });
  }

  void reply(const std::string& join_ref, const std::string& ref, const std::string& topic, const std::string& status,
             const json& response) {
    send_json(json::array(
        {ref_or_null(join_ref), ref_or_null(ref), topic, "phx_reply", {{"status", status}, {"response", response}}}));
  }

  // Closes the channels whose token has run out; called on each heartbeat and delivery.
  void drop_expired() {
    // An expiry equal to the current time already counts as past: a channel with expires_at 500 is
    // closed at 500, not 501.
    double now = static_cast<double>(util::unix_now());
    for (auto it = channels_.begin(); it != channels_.end();)
      it = it->second.expires_at <= now ? close_channel(it) : std::next(it);
  }

  static double expiry_of(const auth::Identity& who) {
    // The contains test is needed because operator[] on a const json must not be given a missing
    // key. Without a numeric exp the result is infinity, which drop_expired never reaches.
    const json& exp = who.claims.contains("exp") ? who.claims["exp"] : json();
    return exp.is_number() ? exp.get<double>() : std::numeric_limits<double>::infinity();
  }

  // Whether the token's sign-in session still exists; `then` runs on this connection's strand.
  // Reading pauses meanwhile, so later messages of the client see the channel as it ends up.
  bool check_session(const auth::Identity& who, std::function<void(bool)> then) {
    std::string session_id = who.claims.value("session_id", "");
    // Other roles, and tokens that carry no session id, have no session to look up and pass at
    // once.
    if (who.role != "authenticated" || session_id.empty()) {
      then(true);
      return true;
    }
    auto cached = services_.sessions.cached(session_id);
    if (cached) {
      then(*cached);
      return true;
    }
    auto on_workers = [&workers = services_.workers](std::function<void()> task) {
      asio::post(workers, std::move(task));
    };
    // The captured self does double duty: it keeps the session alive during the lookup, and with
    // it the bare this that the callbacks from join and update_token hold.
    services_.sessions.check(session_id, on_workers, [self = shared_from_this(), then = std::move(then)](bool alive) {
      asio::post(self->ws_.get_executor(), [self, then, alive] {
        then(alive);
        // Resumes the reading that the false return below paused. Calling it in the synchronous
        // cases as well would put two reads on the stream at once.
        self->read();
      });
    });
    return false;
  }

  // Returns false when the next read waits for work this message started.
  bool on_message(const std::string& text) {
    auto frame = read_frame(text);
    if (!frame) return true;
    const auto& [join_ref, ref, topic, event, payload] = *frame;
    if (topic == "phoenix" && event == "heartbeat") {
      // Runs before the reply, so the client sees any phx_close ahead of the heartbeat's ok.
      drop_expired();
      reply("", ref, topic, "ok", json::object());
      return true;
    }
    if (event == "phx_join") return join(join_ref, ref, topic, payload);
    if (event == "phx_leave") {
      auto it = channels_.find(topic);
      // Leaving a topic that was never joined is also answered with ok. No phx_close is sent on
      // this path.
      if (it != channels_.end()) {
        detach(it->second);
        channels_.erase(it);
      }
      reply(join_ref, ref, topic, "ok", json::object());
      return true;
    }
    // A successful token update gets no reply; the client hears something only if the channel is
    // closed.
    if (event == "access_token") return update_token(topic, payload);
    if (!ref.empty()) reply(join_ref, ref, topic, "error", {{"reason", "unknown event " + event}});
    return true;
  }

  bool update_token(const std::string& topic, const json& payload) {
    auto it = channels_.find(topic);
    if (it == channels_.end() || !payload.is_object()) return true;
    auto who = services_.gate.from_token(access_token_of(payload));
    // A token that no longer verifies closes the channel, as an expired session should.
    if (!who) {
      close_channel(it);
      return true;
    }
    return check_session(*who, [this, topic, who](bool alive) {
      // Looked up again by topic, because the channel may have been closed while the session was
      // being checked.
      auto found = channels_.find(topic);
      if (found == channels_.end()) return;
      if (!alive) return void(close_channel(found));
      // Detach must precede the change of who, since it unwatches under the old user_id. The new
      // token may belong to another user.
      detach(found->second);
      found->second.who = who;
      found->second.expires_at = expiry_of(*who);
      attach(found->second);
    });
  }

  std::size_t bindings_held() const {
    std::size_t n = 0;
    for (const auto& [topic, channel] : channels_) n += channel.bindings.size();
    return n;
  }

  bool join(const std::string& join_ref, const std::string& ref, const std::string& topic, const json& payload) {
    auto existing = channels_.find(topic);
    // A topic that is already joined passes even at the limit, because its entry is replaced and
    // not added.
    if (existing == channels_.end() && channels_.size() >= kMaxChannels) {
      reply(join_ref, ref, topic, "error", {{"reason", "too many channels on one connection"}});
      return true;
    }
    Channel channel;
    channel.join_ref = join_ref;
    try {
      channel.bindings = read_bindings(payload, next_binding_id_);
    } catch (const std::invalid_argument& e) {
      reply(join_ref, ref, topic, "error", {{"reason", e.what()}});
      return true;
    }
    // Bindings of the channel about to be replaced are not held against the join. With 90 held, 20
    // of them on this topic, a rejoin asking for 30 comes to 90 - 20 + 30 = 100, which is still
    // allowed.
    std::size_t replaced = existing == channels_.end() ? 0 : existing->second.bindings.size();
    if (bindings_held() - replaced + channel.bindings.size() > kMaxBindings) {
      reply(join_ref, ref, topic, "error", {{"reason", "too many bindings on one connection"}});
      return true;
    }
    // A missing or non-string token is not an error: the channel is joined without an identity and
    // with no expiry. A string that fails verification refuses the join.
    if (payload.is_object() && payload.contains("access_token") && payload["access_token"].is_string()) {
      channel.who = services_.gate.from_token(access_token_of(payload));
      if (!channel.who) {
        reply(join_ref, ref, topic, "error", {{"reason", "Invalid token"}});
        return true;
      }
      channel.expires_at = expiry_of(*channel.who);
    }
    // Copied first, because the lambda below moves channel away and check_session still needs the
    // identity.
    auto who = channel.who;
    // Moves its channel into channels_ when run, so it may be called only once. Until then an
    // existing channel on the topic stays in place, and a refused join leaves it untouched.
    auto finish = [this, join_ref, ref, topic, channel = std::move(channel)](bool alive) mutable {
      if (!alive) return reply(join_ref, ref, topic, "error", {{"reason", "Invalid token"}});
      json response = {{"postgres_changes", bindings_reply(channel.bindings)}};
      // The iterator found at the top of join may be stale after an asynchronous check, so the
      // topic is searched afresh.
      auto old = channels_.find(topic);
      if (old != channels_.end()) {
        detach(old->second);
        channels_.erase(old);
      }
      attach(channel);
      channels_[topic] = std::move(channel);
      reply(join_ref, ref, topic, "ok", response);
    };
    if (!who) {
      finish(true);
      return true;
    }
    return check_session(*who, std::move(finish));
  }

  void deliver(const Change& change) {
    if (closed_ || !change.data) return;
    drop_expired();
    for (const auto& [topic, channel] : channels_) {
      json ids = delivered_ids(channel.who, channel.bindings, change);
      if (ids.empty()) continue;
      // [join_ref, null, topic, "postgres_changes", {"ids": [...], "data": <shared>}]
      std::string head = json::array({ref_or_null(channel.join_ref), nullptr, topic, "postgres_changes"})
                             .dump(-1, ' ', false, json::error_handler_t::replace);
      // Drops the closing bracket so the array can go on by hand around the shared text. For
      // join_ref "1", topic "t" and id 1001 the head becomes
      // ["1",null,"t","postgres_changes",{"ids":[1001],"data": and the tail closes both the object
      // and the array.
      head.pop_back();
      head += ",{\"ids\":" + ids.dump() + ",\"data\":";
      send({std::move(head), change.data, "}]"});
      if (closed_) return;
    }
  }

  ws::stream<beast::tcp_stream> ws_;
  Services services_;
  std::shared_ptr<void> slot_;
  beast::flat_buffer buffer_;
  std::deque<OutFrame> queue_;
  std::size_t queued_bytes_ = 0;
  bool closed_ = false;
  Channels channels_;
  long next_binding_id_ = 1001;
};

}  // namespace

void start_session(asio::ip::tcp::socket socket, http::BeastRequest request, Services services,
                   std::shared_ptr<void> slot) {
  // This local reference ends with the function; from then on the pending accept handler keeps the
  // session alive.
  auto session = std::make_shared<PhoenixSession>(std::move(socket), services, std::move(slot));
  session->start(std::move(request));
}

}  // namespace tenvra::realtime
