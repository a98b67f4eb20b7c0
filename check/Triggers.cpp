#include "Triggers.h"

#include "db/IBQuery.h"
#include "db/PictureStore.h"

#include <algorithm>

namespace dwindle::check {

namespace {

const std::vector<std::string> kTriggersSql = {
    "select trim(t.rdb$trigger_name) as TRIGGERNAME, t.rdb$trigger_type as TRIGGERTYPE",
    "from rdb$triggers t",
    "where t.rdb$relation_name = 'IMAGES'",
    "  and coalesce(t.rdb$trigger_inactive, 0) = 0",
    "  and coalesce(t.rdb$system_flag, 0) = 0",
    "order by t.rdb$trigger_sequence, t.rdb$trigger_name",
};

// What the trigger depends on, by kind: 0 relation, 5 procedure, 14
// sequence (the server's object types).
const std::vector<std::string> kUsesSql = {
    "select distinct trim(d.rdb$depended_on_name) as OBJECTNAME, d.rdb$depended_on_type as OBJECTTYPE",
    "from rdb$dependencies d",
    "where d.rdb$dependent_name = :TRIGGERNAME and d.rdb$dependent_type = 2",
    "order by 2, 1",
};

// Rights on one object, of the user and PUBLIC (user type 8) and of the
// trigger (user type 2).
const std::vector<std::string> kHoldsSql = {
    "select distinct trim(p.rdb$privilege) as PRIV, p.rdb$user_type as GRANTEETYPE",
    "from rdb$user_privileges p",
    "where p.rdb$relation_name = :OBJECTNAME",
    "  and ((p.rdb$user in (current_user, 'PUBLIC') and p.rdb$user_type = 8)",
    "    or (p.rdb$user = :TRIGGERNAME and p.rdb$user_type = 2))",
};

constexpr int kObjectRelation = 0;
constexpr int kObjectProcedure = 5;
constexpr int kObjectSequence = 14;
constexpr int kGranteeTrigger = 2;

std::string privilegeName(const std::string& code)
{
    static const std::pair<const char*, const char*> names[] = {{"S", "SELECT"}, {"I", "INSERT"},     {"U", "UPDATE"},
                                                                {"D", "DELETE"}, {"R", "REFERENCES"}, {"X", "EXECUTE"},
                                                                {"G", "USAGE"}};
    for (const auto& [c, name] : names)
        if (code == c)
            return name;
    return code;
}

bool holds(const TriggerUse& use, const std::string& privilege)
{
    auto in = [&](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), privilege) != list.end();
    };
    return in(use.userHolds) || in(use.triggerHolds);
}

// The statement kinds (1 insert, 2 update, 3 delete) in the slots of a
// relation trigger's type; after the type is raised by one, the lowest bit
// tells before (0) from after (1) and each slot takes two bits.
std::vector<int> actions(int type)
{
    std::vector<int> list;
    if (type <= 0 || type >= 8192)
        return list;
    const int t = type + 1;
    for (int shift = 1; shift <= 5; shift += 2)
        if (const int action = (t >> shift) & 3)
            list.push_back(action);
    return list;
}

} // namespace

std::string triggerFiresOn(int type)
{
    const std::vector<int> list = actions(type);
    if (list.empty())
        return "type " + std::to_string(type);
    std::string text = (type + 1) % 2 == 0 ? "before " : "after ";
    static const char* const names[] = {"", "insert", "update", "delete"};
    for (std::size_t i = 0; i < list.size(); ++i)
        text += (i ? " or " : "") + std::string(names[list[i]]);
    return text;
}

bool firesOnUpdate(int type)
{
    const std::vector<int> list = actions(type);
    return std::find(list.begin(), list.end(), 2) != list.end();
}

TriggerUse::Verdict TriggerUse::verdict() const
{
    switch (kind) {
    case Kind::Sequence:
        return holds(*this, "USAGE") ? Verdict::Covered : Verdict::Missing;
    case Kind::Procedure:
        return holds(*this, "EXECUTE") ? Verdict::Covered : Verdict::Missing;
    case Kind::Table: {
        if (userHolds.empty() && triggerHolds.empty())
            return Verdict::Missing;
        const bool all =
            holds(*this, "SELECT") && holds(*this, "INSERT") && holds(*this, "UPDATE") && holds(*this, "DELETE");
        return all ? Verdict::Covered : Verdict::CannotTell;
    }
    case Kind::Other:
        break;
    }
    return Verdict::CannotTell;
}

std::string TriggerUse::described() const
{
    switch (kind) {
    case Kind::Table:
        return "table " + name;
    case Kind::Procedure:
        return "procedure " + name;
    case Kind::Sequence:
        return "sequence " + name;
    case Kind::Other:
        break;
    }
    return name;
}

std::vector<ImagesTrigger> readUpdateTriggers(PictureStore& store)
{
    std::vector<ImagesTrigger> triggers;
    {
        TIBQuery query("qryTriggers", *store.dbPaxtor(), kTriggersSql);
        for (query.Open(); !query.Eof(); query.Next()) {
            const int type = query.FieldByName("TRIGGERTYPE").AsInteger();
            if (firesOnUpdate(type))
                triggers.push_back({query.FieldByName("TRIGGERNAME").AsString(), triggerFiresOn(type), {}});
        }
    }
    // Before triggers fire before after triggers, each group by position.
    std::stable_sort(triggers.begin(), triggers.end(), [](const ImagesTrigger& a, const ImagesTrigger& b) {
        return a.firesOn.rfind("before", 0) == 0 && b.firesOn.rfind("after", 0) == 0;
    });

    TIBQuery uses("qryTriggerUses", *store.dbPaxtor(), kUsesSql);
    TIBQuery rights("qryTriggerRights", *store.dbPaxtor(), kHoldsSql);
    for (ImagesTrigger& trigger : triggers) {
        uses.ParamByName("TRIGGERNAME").SetAsString(trigger.name);
        for (uses.Open(); !uses.Eof(); uses.Next()) {
            TriggerUse use;
            use.name = uses.FieldByName("OBJECTNAME").AsString();
            const int type = uses.FieldByName("OBJECTTYPE").AsInteger();
            use.kind = type == kObjectRelation    ? TriggerUse::Kind::Table
                       : type == kObjectProcedure ? TriggerUse::Kind::Procedure
                       : type == kObjectSequence  ? TriggerUse::Kind::Sequence
                                                  : TriggerUse::Kind::Other;
            if (use.kind == TriggerUse::Kind::Other || (use.kind == TriggerUse::Kind::Table && use.name == "IMAGES"))
                continue; // exceptions, functions, collations need no right; IMAGES is the update's own
            rights.ParamByName("OBJECTNAME").SetAsString(use.name);
            rights.ParamByName("TRIGGERNAME").SetAsString(trigger.name);
            for (rights.Open(); !rights.Eof(); rights.Next()) {
                const std::string privilege = privilegeName(rights.FieldByName("PRIV").AsString());
                auto& list =
                    rights.FieldByName("GRANTEETYPE").AsInteger() == kGranteeTrigger ? use.triggerHolds : use.userHolds;
                if (std::find(list.begin(), list.end(), privilege) == list.end())
                    list.push_back(privilege);
            }
            rights.Close();
            trigger.uses.push_back(std::move(use));
        }
        uses.Close();
    }
    return triggers;
}

} // namespace dwindle::check
