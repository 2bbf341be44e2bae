/*
 * Turns a client's JSON body into a chat request and a model's reply into a checked answer, both
 * driven by the loaded prompts document. For each task that document lists the request fields with
 * their kinds, the prompt texts and the shape of the reply. build copies only the listed fields
 * into the prompt input, and read_reply keeps only what the shape names. Bad client input comes
 * back as a text to show, an unusable reply as nullopt, and only load throws on purpose. The
 * document is not changed after loading.
 */
#include "functions/ai_prompts.hpp"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "util/json_input.hpp"

namespace tenvra::functions {

namespace {
// load insists on these names, so a prompts file without one of them is refused before any request
// needs it.
const char* const kTasks[] = {"reconnect", "summary", "classify", "weekly"};

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// expanded again. `from` must not be empty, or the loop would never end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// One contact as the model sees it: the digest fields in their order, a missing one as null;
// anything else the client sent is left behind.
std::variant<ordered_json, std::string> digest(const ordered_json& fields, const ordered_json& contact,
                                               const std::string& where) {
  if (!contact.is_object()) return where + " must be an object";
  ordered_json out = ordered_json::object();
  for (const auto& f : fields) {
    const std::string name = f.get<std::string>();
    auto it = contact.find(name);
    if (it == contact.end() || it->is_null()) {
      // Missing and null look the same to the model, so each contact it sees has the same set of
      // fields.
      out[name] = nullptr;
      continue;
    }
    // strength is the one numeric field, and nothing is converted: a strength of "3" sent as text
    // is refused, with a message that starts with the contact's place, such as
    // contacts[2].strength.
    const bool ok = name == "strength" ? it->is_number() : it->is_string();
    if (!ok) return where + "." + name + (name == "strength" ? " must be a number or null" : " must be a text or null");
    out[name] = *it;
  }
  return out;
}

// Checks `value` against a reply shape ("string", [shape] or {key: shape}) and keeps only what the shape names.
bool take_shape(const ordered_json& shape, const ordered_json& value, ordered_json& out) {
  if (shape.is_string()) {
    if (!value.is_string()) return false;
    out = value;
    return true;
  }
  if (shape.is_array()) {
    if (!value.is_array()) return false;
    out = ordered_json::array();
    for (const auto& item : value) {
      ordered_json kept;
      // An empty list passes without the element shape being looked at. One bad item fails the
      // whole list.
      if (!take_shape(shape.at(0), item, kept)) return false;
      out.push_back(std::move(kept));
    }
    return true;
  }
  if (!value.is_object()) return false;
  out = ordered_json::object();
  for (const auto& [key, inner] : shape.items()) {
    auto it = value.find(key);
    // A missing key fails the check, while extra keys are dropped: the shape {"a": "string"} turns
    // {"a": "x", "b": 1} into {"a": "x"} and refuses {"a": 3}. After a failure `out` may be half
    // filled and must not be used.
    if (it == value.end() || !take_shape(inner, *it, out[key])) return false;
  }
  return true;
}

// Checks the form only: ten characters, dashes at positions 4 and 7, digits elsewhere. 2025-03-07
// passes, and 2025-3-7 fails on its length.
bool is_calendar_date(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// Models often wrap JSON in a Markdown code fence even when told not to.
std::string without_fence(const std::string& content) {
  const auto first = content.find_first_not_of(" \t\r\n");
  const auto last = content.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return content;
  std::string text = content.substr(first, last - first + 1);
  // At least six characters are needed so that the opening and closing fences cannot be the same
  // backticks.
  if (text.rfind("```", 0) != 0 || text.size() < 6 || text.compare(text.size() - 3, 3, "```") != 0) return text;
  const auto body = text.find('\n');
  if (body == std::string::npos || body > text.size() - 3) return text;
  // Drops the whole first line, language tag included, and the last three characters. For ```json,
  // {} and ``` on three lines, the size is 14 and the first newline is at 7, so 3 characters from
  // position 8 remain: {} and its newline.
  return text.substr(body + 1, text.size() - 3 - body - 1);
}

// Builds the smallest reply that take_shape would accept: empty texts and lists, with the keys of
// objects kept.
ordered_json empty_of(const ordered_json& shape) {
  if (shape.is_string()) return "";
  if (shape.is_array()) return ordered_json::array();
  ordered_json out = ordered_json::object();
  for (const auto& [key, inner] : shape.items()) out[key] = empty_of(inner);
  return out;
}
}  // namespace

PromptBook PromptBook::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open the AI prompts file " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, a syntax error gives a discarded value, which the next test
  // reports together with the file's name.
  auto doc = ordered_json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.contains("tasks") || !doc.contains("contactFields"))
    throw std::runtime_error("the AI prompts file " + file.string() + " is not in the expected form");
  for (const char* task : kTasks)
    if (!doc["tasks"].contains(task)) throw std::runtime_error("the AI prompts file has no task " + std::string(task));
  return PromptBook(std::move(doc));
}

std::variant<ChatRequest, std::string> PromptBook::build(const ordered_json& body) const {
  if (!body.is_object()) return std::string("the request body must be a JSON object");
  auto task_it = body.find("task");
  // This test also protects the lookups below: on a const document, operator[] must not be given a
  // key that is absent.
  if (task_it == body.end() || !task_it->is_string() || !doc_["tasks"].contains(task_it->get<std::string>()))
    return std::string("task must be one of reconnect, summary, classify, weekly");
  const std::string task = task_it->get<std::string>();
  auto date_it = body.find("clientDate");
  if (date_it == body.end() || !date_it->is_string() || !is_calendar_date(date_it->get<std::string>()))
    return std::string("clientDate must be a date like 2025-03-07");

  const auto& spec = doc_["tasks"][task];
  const auto& fields = doc_["contactFields"];
  const std::size_t max_contacts = doc_.value("maxContacts", 40u);
  ordered_json input = ordered_json::object();
  bool nothing_to_ask = false;
  // The loop follows the task's own list, so other keys in the body are ignored and the input
  // keeps the order of the prompts file.
  for (const auto& [key, kind_json] : spec["request"].items()) {
    const std::string kind = kind_json.get<std::string>();
    auto it = body.find(key);
    const bool absent = it == body.end() || it->is_null();
    if (kind == "text" || kind == "text?") {
      // An empty text counts as absent: it is an error for "text", while for "text?" the key is
      // left out of the input.
      if (absent || (it->is_string() && it->get<std::string>().empty())) {
        if (kind == "text") return key + " must be a non-empty text";
        continue;
      }
      if (!it->is_string()) return key + " must be a text";
      input[key] = *it;
    } else if (kind == "contact") {
      if (absent) return key + " must be a contact object";
      auto d = digest(fields, *it, key);
      if (auto* problem = std::get_if<std::string>(&d)) return *problem;
      input[key] = std::get<ordered_json>(d);
    } else if (kind == "contacts") {
      if (absent || !it->is_array()) return key + " must be a list of contacts";
      // The count is checked before any contact is digested, so an overlong list is turned away
      // without that work.
      if (it->size() > max_contacts) return key + " may hold at most " + std::to_string(max_contacts) + " contacts";
      input[key] = ordered_json::array();
      for (std::size_t i = 0; i < it->size(); ++i) {
        auto d = digest(fields, (*it)[i], key + "[" + std::to_string(i) + "]");
        if (auto* problem = std::get_if<std::string>(&d)) return *problem;
        input[key].push_back(std::get<ordered_json>(d));
      }
      // An empty list does not end the loop, so the remaining fields are still validated.
      nothing_to_ask = nothing_to_ask || it->empty();
    }
  }

  ChatRequest req;
  req.task = task;
  req.system = spec["system"].get<std::string>();
  req.user = spec["user"].get<std::string>();
  // The date goes in before the input. In the other order, a contact note containing {clientDate}
  // would be rewritten too; the checked date holds only digits and dashes and cannot bring in a
  // placeholder.
  replace_all(req.user, "{clientDate}", date_it->get<std::string>());
  // The replace handler turns invalid UTF-8 into the replacement character, where the default
  // handler would throw.
  replace_all(req.user, "{input}", input.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
  req.temperature = spec.value("temperature", 0.7);
  if (nothing_to_ask) req.answer_without_model = empty_of(spec["reply"]);
  return req;
}

std::optional<ordered_json> PromptBook::read_reply(const std::string& task, const std::string& content) const {
  auto parsed = util::parse_outside_ordered_json(without_fence(content));
  if (parsed.is_discarded()) return std::nullopt;
  ordered_json kept;
  // `task` must be a name that build has accepted, since it is looked up here without a test.
  if (!take_shape(doc_["tasks"][task]["reply"], parsed, kept)) return std::nullopt;
  return kept;
}

}  // namespace tenvra::functions
