// What a string or a list does when the heap refuses to grow it, after
// keeping its old content: the runtime raises its "Out of memory" error;
// null (the default) only keeps the content.
#pragma once

namespace zor {

using GrowthFailure = void (*)();
void SetGrowthFailure(GrowthFailure fail);

// Runs the failure, unless it is already running on this thread: raising
// it makes strings of its own, which may fail as well.
void GrowthFailed();

} // namespace zor
