#pragma once

#include <string_view>

namespace vv {

// The page's side of the bridge and the web view's channel exchange texts "<call number> <JSON
// text>" in events on the page's document: a call {"command", "args"} in kCallEvent, its answer
// (encode_answer) in kAnswerEvent, both with the text as the event's detail.
inline constexpr std::string_view kCallEvent = "voviverevu-call";
inline constexpr std::string_view kAnswerEvent = "voviverevu-answer";

}  // namespace vv
