#include "realtime/phoenix_session.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <iostream>
#include <map>

#include "realtime/channel_rules.hpp"
#include "realtime/phoenix_frame.hpp"

namespace tenvra::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using nlohmann::json;

namespace {

json ref_or_null(const std::string& s) {
  return s.empty() ? json(nullptr) : json(s);
}

class PhoenixSession : public Subscriber, public std::enable_shared_from_this<PhoenixSession> {
 public:
  PhoenixSession(asio::ip::tcp::socket socket, Hub& hub, const auth::Gate& gate)
      : ws_(std::move(socket)), hub_(hub), gate_(gate) {}

  void start(http::BeastRequest request) {
    ws_.set_option(ws::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(1024 * 1024);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->hub_.add(self);
      self->read();
    });
  }

  void offer(std::shared_ptr<const Change> change) override {
    asio::post(ws_.get_executor(), [self = shared_from_this(), change] { self->deliver(*change); });
  }

 private:
  struct Channel {
    std::string join_ref;
    std::vector<Binding> bindings;
    std::optional<auth::Identity> who;
  };

  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->hub_.remove(self);
      std::string text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      self->on_message(text);
      self->read();
    });
  }

  void send(const json& frame) {
    queue_.push_back(frame.dump(-1, ' ', false, json::error_handler_t::replace));
    if (queue_.size() == 1) write_next();
  }

  void write_next() {
    ws_.text(true);
    ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->hub_.remove(self);
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->write_next();
    });
  }

  void reply(const std::string& join_ref, const std::string& ref, const std::string& topic, const std::string& status,
             const json& response) {
    send(json::array(
        {ref_or_null(join_ref), ref_or_null(ref), topic, "phx_reply", {{"status", status}, {"response", response}}}));
  }

  void on_message(const std::string& text) {
    auto frame = read_frame(text);
    if (!frame) return;
    const auto& [join_ref, ref, topic, event, payload] = *frame;
    if (topic == "phoenix" && event == "heartbeat") return reply("", ref, topic, "ok", json::object());
    if (event == "phx_join") return join(join_ref, ref, topic, payload);
    if (event == "phx_leave") {
      channels_.erase(topic);
      return reply(join_ref, ref, topic, "ok", json::object());
    }
    if (event == "access_token") {
      auto it = channels_.find(topic);
      if (it == channels_.end() || !payload.is_object()) return;
      auto who = gate_.from_token(access_token_of(payload));
      if (!who) {
        // A token that no longer verifies closes the channel, as an expired session should.
        send(json::array({ref_or_null(it->second.join_ref), nullptr, topic, "phx_close", json::object()}));
        channels_.erase(it);
        return;
      }
      it->second.who = who;
      return;
    }
    if (!ref.empty()) reply(join_ref, ref, topic, "error", {{"reason", "unknown event " + event}});
  }

  void join(const std::string& join_ref, const std::string& ref, const std::string& topic, const json& payload) {
    Channel channel;
    channel.join_ref = join_ref;
    try {
      channel.bindings = read_bindings(payload, next_binding_id_);
    } catch (const std::invalid_argument& e) {
      return reply(join_ref, ref, topic, "error", {{"reason", e.what()}});
    }
    if (payload.is_object() && payload.contains("access_token") && payload["access_token"].is_string()) {
      channel.who = gate_.from_token(payload["access_token"].get<std::string>());
      if (!channel.who) return reply(join_ref, ref, topic, "error", {{"reason", "Invalid token"}});
    }
    json response = {{"postgres_changes", bindings_reply(channel.bindings)}};
    channels_[topic] = std::move(channel);
    reply(join_ref, ref, topic, "ok", response);
  }

  void deliver(const Change& change) {
    for (const auto& [topic, channel] : channels_) {
      // Rows reach only their owner, whatever the channel's filter asks for.
      if (!channel.who || channel.who->role != "authenticated" || channel.who->user_id != change.user_id) continue;
      json ids = json::array();
      for (const auto& b : channel.bindings)
        if (matches(b, change)) ids.push_back(b.id);
      if (ids.empty()) continue;
      json data = {{"schema", "public"},  {"table", change.table},     {"commit_timestamp", change.commit_timestamp},
                   {"type", change.type}, {"columns", change.columns}, {"errors", nullptr}};
      if (change.type != "DELETE") data["record"] = change.record;
      if (change.type != "INSERT") data["old_record"] = change.old_record;
      send(json::array(
          {ref_or_null(channel.join_ref), nullptr, topic, "postgres_changes", {{"ids", ids}, {"data", data}}}));
    }
  }

  ws::stream<beast::tcp_stream> ws_;
  Hub& hub_;
  const auth::Gate& gate_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  std::map<std::string, Channel> channels_;
  long next_binding_id_ = 1001;
};

}  // namespace

void start_session(asio::ip::tcp::socket socket, http::BeastRequest request, Hub& hub, const auth::Gate& gate) {
  auto session = std::make_shared<PhoenixSession>(std::move(socket), hub, gate);
  session->start(std::move(request));
}

}  // namespace tenvra::realtime
