#pragma once

#include <string_view>

namespace vv {

// How the page's calls of a command share the back end's task runner.
enum class CallLane {
  queued,   // one queue (a plugin's own): its calls run one at a time, in the order the page sent them
  own,      // a lane of each call's own: it runs beside every other call
  at_once,  // on the calling thread, before the call returns: never queued behind busy workers
  apart,    // on a thread of its own beside the workers: a call that waits on the network holds none
};

// The lane of "<plugin>.<command>": the command's entry in the table, else its plugin's, else
// `own`. A lane is kept only where the order of calls matters; a call that waits on the network,
// a person or the keyring never holds a call that does not depend on it.
CallLane call_lane(std::string_view command);

}  // namespace vv
