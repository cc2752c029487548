/*
 * Keeps one process-wide table, keyed by class, of the functions that bind a published method or
 * set a published field. AddMethod and AddField fill it; the two lookups walk from the instance's
 * own class up through its ancestors and then run the function found.
 */
#include "platform/classes/PublishedMembers.h"

#include "platform/classes/Classes.h"

#include <map>
#include <mutex>

namespace {
struct TMembers {
    std::map<QString, PublishedMembersDetail::TMakeMethod> Methods;
    std::map<QString, PublishedMembersDetail::TAssignField> Fields;
};
// A function-local static is built on first use, so registration also works from static
// initialisers in other translation units. Callers hold TableLock while using the map.
std::map<TClass, TMembers> &Table() {
    static std::map<TClass, TMembers> t;
    return t;
}
std::mutex &TableLock() {
    static std::mutex m;
    return m;
}
} // namespace

namespace PublishedMembersDetail {
void AddMethod(TClass AClass, const QString &Name, TMakeMethod Make) {
    std::lock_guard<std::mutex> lock(TableLock());
    // Upper-casing here and in the lookups makes names case-insensitive; registering a name again
    // replaces the earlier entry.
    Table()[AClass].Methods[Name.toUpper()] = Make;
}
void AddField(TClass AClass, const QString &Name, TAssignField Assign) {
    std::lock_guard<std::mutex> lock(TableLock());
    Table()[AClass].Fields[Name.toUpper()] = Assign;
}
} // namespace PublishedMembersDetail

TMethod FindPublishedMethod(TObject *Instance, const QString &Name) {
    if (!Instance)
        return {};
    const QString key = Name.toUpper();
    PublishedMembersDetail::TMakeMethod make = nullptr;
    {
        std::lock_guard<std::mutex> lock(TableLock());
        // The walk stops at the first match, so a derived class's entry hides an ancestor's.
        for (TClass c = Instance->ClassType(); c && !make; c = c->ClassParent()) {
            auto it = Table().find(c);
            if (it == Table().end())
                continue;
            auto m = it->second.Methods.find(key);
            if (m != it->second.Methods.end())
                make = m->second;
        }
    }
    // Runs after the lock is released, so the mutex is held only for the search.
    return make ? make(Instance) : TMethod{};
}

bool AssignPublishedField(TObject *Root, const QString &Name, TComponent *Value) {
    if (!Root)
        return false;
    const QString key = Name.toUpper();
    PublishedMembersDetail::TAssignField assign = nullptr;
    {
        std::lock_guard<std::mutex> lock(TableLock());
        for (TClass c = Root->ClassType(); c && !assign; c = c->ClassParent()) {
            auto it = Table().find(c);
            if (it == Table().end())
                continue;
            auto f = it->second.Fields.find(key);
            if (f != it->second.Fields.end())
                assign = f->second;
        }
    }
    if (!assign)
        return false;
    // True means the field is published, not that it changed: the PublishField setter skips a
    // component of another class.
    assign(Root, Value);
    return true;
}
