#pragma once
// A tree-wide registry of shared objects (repositories, state holders), reached by type from any view
// below the widget it is attached to.
//
//   scope.put<AuthRepo>(std::make_unique<FirebaseAuthRepo>());                       // made now
//   scope.provide<AuthCubit>([](Scope& s) { return std::make_unique<AuthCubit>(s.get<AuthRepo>()); });
//   scope.attachTo(rootWidget);
//   ...
//   auto& auth = viewkit::Scope::of(this).get<AuthCubit>();                           // made on first use
//
// Objects are destroyed with the scope, newest first; state holders are closed before that.

#include "viewkit/cubit.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace viewkit {

class Scope : public QObject {
    Q_OBJECT
public:
    explicit Scope(QObject* parent = nullptr);
    ~Scope() override;

    // Registers how to make a T on first use. A second registration of T replaces the first (tests).
    template <typename T>
    void provide(std::function<std::unique_ptr<T>(Scope&)> create) {
        Entry& e = entries_[std::type_index(typeid(T))];
        e.name = typeid(T).name();
        e.create = [create = std::move(create)](Scope& s) -> Instance { return wrap<T>(create(s)); };
    }

    // Stores an object made by the caller now (repositories are made up front, in their order).
    template <typename T>
    T& put(std::unique_ptr<T> object) {
        Entry& e = entries_[std::type_index(typeid(T))];
        e.name = typeid(T).name();
        T* raw = object.get();
        e.instance = wrap<T>(std::move(object));
        order_.push_back(std::type_index(typeid(T)));
        return *raw;
    }

    // The T of this scope, made now when it was only provided. Throws std::logic_error when T is unknown.
    template <typename T>
    T& get() {
        return *static_cast<T*>(getRaw(std::type_index(typeid(T)), typeid(T).name()));
    }

    // The T when it has been made already, else nullptr (never makes one).
    template <typename T>
    T* find() const {
        auto it = entries_.find(std::type_index(typeid(T)));
        return it == entries_.end() ? nullptr : static_cast<T*>(it->second.instance.object.get());
    }

    template <typename T>
    bool knows() const {
        return entries_.count(std::type_index(typeid(T))) > 0;
    }

    // Makes the scope reachable from `root` (a view) and every object below it.
    void attachTo(QObject* root);

    // The scope attached to w or its nearest ancestor; without one, the most recent live scope.
    // Throws std::logic_error when there is no scope at all.
    static Scope& of(const QObject* w);
    static Scope* maybeOf(const QObject* w);

    // Closes every state holder made so far (newest first); the scope stays usable for reading.
    void closeAll();

private:
    struct Instance {
        std::shared_ptr<void> object;
        CubitBase* cubit = nullptr;  // set when the object is a state holder
    };
    struct Entry {
        std::string name;
        std::function<Instance(Scope&)> create;
        Instance instance;
        bool creating = false;
    };

    template <typename T>
    static Instance wrap(std::unique_ptr<T> object) {
        Instance i;
        if constexpr (std::is_base_of_v<CubitBase, T>) i.cubit = object.get();
        i.object = std::shared_ptr<void>(object.release(), [](void* p) { delete static_cast<T*>(p); });
        return i;
    }

    void* getRaw(std::type_index type, const char* name);

    std::unordered_map<std::type_index, Entry> entries_;
    std::vector<std::type_index> order_;  // creation order
};

}  // namespace viewkit
