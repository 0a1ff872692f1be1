// nirvok-cli --dry-run: what a run would destroy, and what it would stop at,
// with nothing written, renamed or changed.
#pragma once

#include "cli/CliOptions.h"
#include "cli/StandardStream.h"
#include "engine/Shredder.h"

namespace nirvok::cli {

// Lists each item of `options` (or the free space of its --free-space
// folder) on `out`: its kind, its size, a folder's files, subfolders,
// symbolic links and bytes, then the totals and the bytes the passes of
// `shredder` would write. The warnings a run gives before it starts, and
// what it would fail on before its first write, go to `err`. Answers the
// exit status the run would end with before writing anything: 0, or 1 when
// an item would fail.
int dryRun(TShredder& shredder, const Options& options, StandardStream& out, StandardStream& err);

}  // namespace nirvok::cli
