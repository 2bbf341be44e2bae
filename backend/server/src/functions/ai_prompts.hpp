#pragma once
// The ai-assist prompts, read from the JSON file the hosted edge function reads too: checks a
// request body against its task, builds the chat messages and checks the model's reply.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

namespace tenvra::functions {

using ordered_json = nlohmann::ordered_json;

struct ChatRequest {
  std::string task;
  std::string system;
  std::string user;
  double temperature = 0.7;
  // Set when there is nothing to ask (a weekly request without contacts): the reply to give at once.
  std::optional<ordered_json> answer_without_model;
};

class PromptBook {
 public:
  // Throws std::runtime_error naming the file when it cannot be read or lacks a task.
  static PromptBook load(const std::filesystem::path& file);
  explicit PromptBook(ordered_json doc) : doc_(std::move(doc)) {}

  // The chat request for a request body, or the reason the body is refused.
  std::variant<ChatRequest, std::string> build(const ordered_json& body) const;
  // The fields the task promises, taken from the model's message; nothing when it did not keep to them.
  std::optional<ordered_json> read_reply(const std::string& task, const std::string& content) const;

 private:
  ordered_json doc_;
};

}  // namespace tenvra::functions
