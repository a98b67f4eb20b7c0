#pragma once
// The triggers that Run's update of IMAGES fires, from the server's own
// records: each active trigger of IMAGES that fires on an update, what it
// uses (tables and views, procedures, sequences; RDB$DEPENDENCIES), and the
// rights on those that the user (with PUBLIC) or the trigger itself holds.
// A trigger's statements may use what either holds, so a use that neither
// holds a right on fails Run's first write. The records do not say which
// statement a trigger runs on a table, so where some rights are held the
// check cannot tell: --try-write proves the first write.

#include <string>
#include <vector>

namespace dwindle {
class PictureStore;
}

namespace dwindle::check {

// What a trigger uses, and who holds which rights on it.
struct TriggerUse {
    enum class Kind { Table, Procedure, Sequence, Other };
    enum class Verdict {
        Covered,    // a sequence's USAGE or a procedure's EXECUTE, or every statement on a table, is held
        Missing,    // nobody holds a right on it: the write fails when the trigger uses it
        CannotTell, // some rights on a table, perhaps not the one the trigger's statement needs
    };
    std::string name;
    Kind kind = Kind::Other;
    std::vector<std::string> userHolds;    // "SELECT", "INSERT", "USAGE", ...: the user's and PUBLIC's
    std::vector<std::string> triggerHolds; // granted to the trigger

    Verdict verdict() const;
    // "table IMAGES_LOG", "sequence LOG_SEQ", "procedure LOG_CHANGE".
    std::string described() const;
};

struct ImagesTrigger {
    std::string name;
    std::string firesOn;          // "after update", "before insert or update", ...
    std::vector<TriggerUse> uses; // IMAGES itself left out: the update already has it
};

// The active triggers of IMAGES that an update fires, in their firing order
// (before ones first), read in the store's open transaction; none when the
// database has no IMAGES.
std::vector<ImagesTrigger> readUpdateTriggers(PictureStore& store);

// A relation trigger's type as RDB$TRIGGERS codes it (1 "before insert" to
// 114 "after insert or update or delete"): when it fires, and whether an
// update fires it. Database and DDL triggers fire on no update.
std::string triggerFiresOn(int type);
bool firesOnUpdate(int type);

} // namespace dwindle::check
