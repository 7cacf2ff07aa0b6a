#pragma once

namespace quorvane::SerialOpenMp {

// From now on the calling thread runs OpenMP parallel regions (Tesseract's, in its network's
// every step) itself, one after another, as a team of one would, without starting a team:
// libgomp ends every team at a barrier that makes a system call even for one thread, which cost
// a recognising thread about a fifth of its time. Other threads keep libgomp's own teams.
void runInlineOnThisThread();
bool runsInlineOnThisThread();

} // namespace quorvane::SerialOpenMp
