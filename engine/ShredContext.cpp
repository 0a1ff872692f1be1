// The cancel token, the outcome of an operation, and the facade as the
// engine's interface to the user.
#include "engine/ShredContext.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "ui/Application.h"
#include "ui/KVXDialogs.h"
#include "ui/KVXProgressDlg.h"

namespace nirvok {

void CancelToken::check(const TKVXProgressDialog* window, const TKVXProgressDialog* parent) const {
    if ((window != nullptr && window->UserCancelled()) ||
        (parent != nullptr && parent->UserCancelled())) {
        throw EUserCancelled();
    }
    if (poll_ && poll_()) {
        throw EUserCancelled();
    }
}

namespace {

class FacadeInterface final : public UserInterface {
public:
    void processMessages() override { Application().ProcessMessages(); }
    TCursor cursor() const override { return Screen().Cursor(); }
    void setCursor(TCursor cursor) override { Screen().SetCursor(cursor); }
    void showError(const std::string& text) override {
        TaskMessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    std::unique_ptr<TKVXProgressDialog> newProgressDialog() override {
        return std::make_unique<TKVXProgressDialog>();
    }
};

using Verification = TShredder::ItemRecord::Verification;

// The worst outcome of an item's files: failed, then passed, then the rest.
int rank(Verification v) {
    return v == Verification::failed          ? 3
           : v == Verification::passed        ? 2
           : v == Verification::notApplicable ? 1
                                              : 0;
}


// The warning of a name removed while its file had others, once the content
// was overwritten under the last of them.
const char kLastNameOverwritten[] =
    "had other names (hard links) in the same tree: its content was overwritten under "
    "the last of them; nothing of it stays";

}  // namespace

void mergeRecord(TShredder::ItemRecord& into, const TShredder::ItemRecord& from) {
    if (from.passesDone) {
        into.passesDone =
            into.passesDone ? std::min(*into.passesDone, *from.passesDone) : *from.passesDone;
    }
    if (rank(from.verification) > rank(into.verification)) {
        into.verification = from.verification;
    }
    into.bytesOverwritten += from.bytesOverwritten;
    into.bytesLeft += from.bytesLeft;
    into.files.insert(into.files.end(), from.files.begin(), from.files.end());
}

void mergeRecord(TShredder::ItemRecord& into, TShredder::ItemRecord&& from) {
    // A run's record lists every file it met: moved on, never copied, so
    // that a tree of many files is held once.
    std::vector<TShredder::ItemRecord::File> files = std::move(from.files);
    from.files.clear();
    mergeRecord(into, from);
    if (into.files.empty()) {
        into.files = std::move(files);
    } else {
        into.files.insert(into.files.end(), std::make_move_iterator(files.begin()),
                          std::make_move_iterator(files.end()));
    }
}

UserInterface& facadeInterface() {
    static FacadeInterface facade;
    return facade;
}

void ShredOutcome::fail(const std::string& path, const std::string& action, std::error_code code) {
    if (error.empty()) {
        error = ShredError{path, action, code};
    }
}

void ShredOutcome::recordPasses(std::int32_t passesDone, Verification verification,
                                std::uint64_t bytesPerPass, std::uint64_t bytesLeft) {
    TShredder::ItemRecord passes;
    passes.passesDone = passesDone;
    passes.verification = verification;
    // Bytes a pass that was cut short wrote are not counted: only a whole
    // pass leaves nothing of the old data in its range.
    passes.bytesOverwritten = passesDone > 0 ? bytesPerPass : 0;
    passes.bytesLeft = bytesLeft;
    mergeRecord(record, passes);
}

void ShredOutcome::linkedNameRemoved(std::uint64_t device, std::uint64_t inode, std::uint64_t bytes) {
    linkedNames_.push_back({device, inode, warnings.size() - 1, bytes});
    record.bytesLeft += bytes;
}

void ShredOutcome::contentDestroyed(std::uint64_t device, std::uint64_t inode) {
    // Overwritten only once no other name was left: every name the file had
    // went in this item, and nothing of it stays.
    for (const LinkedName& n : linkedNames_) {
        if (n.device == device && n.inode == inode && n.warning < warnings.size()) {
            warnings[n.warning].action = kLastNameOverwritten;
            record.bytesLeft -= std::min(record.bytesLeft, n.bytes);
        }
    }
    destroyed_.push_back({device, inode});
}

void ShredOutcome::absorb(ShredOutcome&& later) {
    // What the later step overwrote under a last name was removed under the
    // other names before.
    for (const FileKey& f : later.destroyed_) {
        contentDestroyed(f.device, f.inode);
    }
    const std::size_t base = warnings.size();
    for (LinkedName n : later.linkedNames_) {
        n.warning += base;
        linkedNames_.push_back(n);
    }
    warnings.insert(warnings.end(), std::make_move_iterator(later.warnings.begin()),
                    std::make_move_iterator(later.warnings.end()));
    if (error.empty()) {
        error = std::move(later.error);
    }
    mergeRecord(record, std::move(later.record));
}

}  // namespace nirvok
