/*
 * HeadlessHost plays a scripted person for tests: each box, dialog or modal form takes the next
 * answer from its own queue (message answers, input answers, open-file answers, modal procedures)
 * and is recorded, and a request with its queue empty throws ScriptExhausted. Posted tasks wait in
 * a queue until do_events or wait_one_second runs them. The constructor installs the host and
 * remembers the one it replaced, and the destructor puts that one back, so hosts nest.
 */
#include "platform/headless.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "platform/command_wait.h"
#include "platform/process.h"
#include "storage/lock_file.h"
#include "text/codepage.h"

namespace dorv::ui {

HeadlessHost::HeadlessHost() : printers_({L"Printer 1", L"PDF"}, 0) { previous_ = set_host(this); }

HeadlessHost::~HeadlessHost() {
  // Runs what is still posted first, such as a form release that run_event posted, while this host
  // is still the installed one.
  do_events();
  set_host(previous_);
}

void HeadlessHost::do_events() {
  // The queue is checked after each task, so a task that posts another has it run in the same
  // call; the task is moved out before it runs.
  while (!posted_.empty()) {
    auto task = std::move(posted_.front());
    posted_.pop_front();
    task();
  }
}

bool HeadlessHost::script_done() const {
  // True once every scripted answer has been used; a test can check this to find answers its
  // script never reached.
  return message_answers_.empty() && input_answers_.empty() && open_answers_.empty() && modal_procedures_.empty();
}

void HeadlessHost::clear_records() {
  messages_.clear();
  inputs_.clear();
  open_dialogs_.clear();
  shell_opens_.clear();
  started_.clear();
  shown_.clear();
  waits_ = 0;
}

namespace {

// A box waits for a person: a lock held meanwhile keeps every other
// program that needs it waiting too. The tests' host refuses such a box.
void refuse_a_box_under_a_lock(const std::wstring& title) {
  // A logic_error, not ScriptExhausted: the box is refused even when an answer is waiting for it.
  if (const auto held = locks_held(); !held.empty())
    throw std::logic_error("the box \"" + to_utf8(title) + "\" is shown while the lock " + held.front().string() +
                           " is held");
}

}  // namespace

MsgResult HeadlessHost::message_box(const MsgBoxRequest& request) {
  refuse_a_box_under_a_lock(request.title);
  if (message_answers_.empty())
    throw ScriptExhausted("unexpected message box \"" + to_utf8(request.title) + "\": " + to_utf8(request.text));
  const MsgResult answer = message_answers_.front();
  message_answers_.pop_front();
  const auto buttons = buttons_of(request.buttons);
  // The answer must be a button of the box: OK scripted for a YesNo box throws rather than
  // returning a result the box could not give.
  if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end())
    throw ScriptExhausted("scripted answer is not a button of the message box: " + to_utf8(request.text));
  messages_.push_back({request, answer});
  return answer;
}

std::wstring HeadlessHost::input_box(const InputBoxRequest& request) {
  refuse_a_box_under_a_lock(request.title);
  if (input_answers_.empty())
    throw ScriptExhausted("unexpected input box \"" + to_utf8(request.title) + "\": " + to_utf8(request.prompt));
  const auto answer = input_answers_.front();
  input_answers_.pop_front();
  // An empty optional stands for Cancel: it is recorded as cancelled and gives the empty text.
  inputs_.push_back({request, answer.value_or(L""), !answer.has_value()});
  return answer.value_or(L"");
}

std::optional<std::filesystem::path> HeadlessHost::open_file_dialog(const OpenFileRequest& request) {
  if (open_answers_.empty()) throw ScriptExhausted("unexpected open-file dialog \"" + to_utf8(request.title) + "\"");
  auto answer = open_answers_.front();
  open_answers_.pop_front();
  open_dialogs_.push_back(request);
  return answer;
}

void HeadlessHost::show_form(Form& form, ShowMode mode) {
  shown_.push_back(&form);
  if (mode != ShowMode::Modal) return;
  if (modal_procedures_.empty()) throw ScriptExhausted("unexpected modal form " + to_utf8(form.name()));
  auto procedure = std::move(modal_procedures_.front());
  modal_procedures_.pop_front();
  procedure(form);
  // The procedure may leave the form shown; it is then closed as by its close box, which a busy
  // form or QueryUnload can refuse.
  if (form.loaded() && form.visible()) form.close_box();
}

void HeadlessHost::hide_form(Form&) {}

void HeadlessHost::form_unloaded(Form&) {}

void HeadlessHost::wait_one_second() {
  ++waits_;
  // While a command file's wait is on, the pause ends with the command file:
  // looked at often enough that nobody notices the difference.
  constexpr std::chrono::milliseconds kLook{5};
  // With second_ at one second the loop looks up to about 200 times, 5 ms apart, and leaves early
  // once the command file's wait may end.
  const auto end = std::chrono::steady_clock::now() + second_;
  while (!command_wait_may_end()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, kLook));
  }
  do_events();
}

bool HeadlessHost::shell_open(const std::filesystem::path& file, const std::wstring& parameters) {
  shell_opens_.push_back({file, parameters});
  return true;
}

bool HeadlessHost::start_command_file(const std::filesystem::path& folder, const std::wstring& name) {
  started_.push_back(name);
  return sys::start_command_file(folder, name);
}

// Thrown from inside run_event's catch, so it leaves run_event and reaches the test.
void HeadlessHost::unhandled_error(const std::string& what) { throw std::runtime_error(what); }

}  // namespace dorv::ui
