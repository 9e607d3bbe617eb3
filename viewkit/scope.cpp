/*
 * Makes shared objects by type on first use and finds the scope that serves a view. getRaw runs
 * the registered factory and records the finished type in order_, which closeAll and the
 * destructor walk backwards. Two process-wide lists of weak pointers, live scopes and root
 * attachments, serve maybeOf; neither keeps a scope alive.
 */
#include "viewkit/scope.h"

#include <algorithm>

namespace viewkit {
namespace {
std::vector<QPointer<Scope>>& liveScopes() {
    static std::vector<QPointer<Scope>> list;
    return list;
}

struct Attachment {
    QPointer<QObject> root;
    QPointer<Scope> scope;
};
std::vector<Attachment>& attachments() {
    static std::vector<Attachment> list;
    return list;
}
}  // namespace

Scope::Scope(QObject* parent) : QObject(parent) { liveScopes().push_back(this); }

Scope::~Scope() {
    std::erase_if(liveScopes(), [this](const QPointer<Scope>& s) { return s.isNull() || s == this; });
    closeAll();
    // Newest first: a state holder goes before the repositories it was given.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) entries_[*it].instance = {};
    entries_.clear();
}

void* Scope::getRaw(std::type_index type, const char* name) {
    auto it = entries_.find(type);
    if (it == entries_.end()) throw std::logic_error(std::string("nothing of type ") + name + " in this scope");
    Entry& e = it->second;
    if (!e.instance.object) {
        if (!e.create) throw std::logic_error(std::string("no way to make ") + name);
        if (e.creating) throw std::logic_error(std::string("cycle while making ") + name);
        // Stays set while the factory runs, so a factory that asks for its own type, directly or
        // through another, throws instead of recursing without end.
        e.creating = true;
        Instance made;
        try {
            made = e.create(*this);
        } catch (...) {
            // Lowered again so that a later get() can retry rather than report a cycle.
            entries_[type].creating = false;
            throw;
        }
        Entry& again = entries_[type];  // the map may have rehashed while making dependencies
        again.creating = false;
        again.instance = std::move(made);
        // Recorded only after the factory returns, so dependencies come first: an AuthCubit that
        // gets its AuthRepo here leaves AuthRepo, AuthCubit, and teardown takes the cubit first.
        order_.push_back(type);
        return again.instance.object.get();
    }
    return e.instance.object.get();
}

void Scope::closeAll() {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        auto e = entries_.find(*it);
        if (e != entries_.end() && e->second.instance.cubit) e->second.instance.cubit->close();
    }
}

void Scope::attachTo(QObject* root) {
    auto& list = attachments();
    // Replaces an earlier attachment of this root and sweeps out entries whose root or scope has
    // died.
    std::erase_if(list, [root](const Attachment& a) { return a.root.isNull() || a.scope.isNull() || a.root == root; });
    list.push_back(Attachment{root, this});
}

Scope* Scope::maybeOf(const QObject* w) {
    const auto& list = attachments();
    // Climbs from w, so the nearest attached ancestor wins; a null w goes straight to the newest
    // live scope.
    for (const QObject* o = w; o && !list.empty(); o = o->parent())
        for (const auto& a : list)
            if (a.root == o && a.scope) return a.scope;
    auto& all = liveScopes();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (*it) return *it;
    return nullptr;
}

Scope& Scope::of(const QObject* w) {
    if (auto* s = maybeOf(w)) return *s;
    throw std::logic_error("no scope above this view");
}

}  // namespace viewkit
