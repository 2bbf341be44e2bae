#pragma once
// Sends each request to the service its path names, with CORS around all of them.
#include "app/cors.hpp"
#include "app/static_files.hpp"
#include "auth/auth_api.hpp"
#include "functions/ai_assist.hpp"
#include "http/message.hpp"
#include "rest/table_api.hpp"

namespace tenvra::app {

struct Services {
  auth::AuthApi& auth;
  rest::TableApi& tables;
  functions::AiAssist& ai;
  StaticFiles& files;
  std::string anon_key;
};

class Router {
 public:
  Router(const Cors& cors, Services services) : cors_(cors), services_(std::move(services)) {}
  http::Response handle(const http::Request& req);

 private:
  http::Response route(const http::Request& req);
  const Cors& cors_;
  Services services_;
};

}  // namespace tenvra::app
