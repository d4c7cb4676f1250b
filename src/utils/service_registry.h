// The process-wide table from a service type to its one instance. Filled once at
// start-up on the UI thread; it owns the instances and destroys them in reverse
// order of registration when it goes.
#pragma once

#include <QtGlobal>

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace orvato {

class ServiceRegistry {
public:
    ServiceRegistry() = default;
    ServiceRegistry(const ServiceRegistry &) = delete;
    ServiceRegistry &operator=(const ServiceRegistry &) = delete;
    ~ServiceRegistry() {
        while (!_order.empty()) _order.pop_back();
    }

    // Registers instance under T; a type is registered once and never replaced.
    template <typename T>
    T &add(std::shared_ptr<T> instance) {
        const std::type_index key(typeid(T));
        if (_byType.count(key)) qFatal("ServiceRegistry: %s is registered twice", typeid(T).name());
        T &ref = *instance;
        _byType.emplace(key, &ref);
        _order.push_back(std::move(instance));
        return ref;
    }

    // The instance of T; asking for a type never registered is a programming error.
    template <typename T>
    T &get() const {
        auto it = _byType.find(std::type_index(typeid(T)));
        if (it == _byType.end()) qFatal("ServiceRegistry: %s was never registered", typeid(T).name());
        return *static_cast<T *>(it->second);
    }

    template <typename T>
    bool contains() const { return _byType.count(std::type_index(typeid(T))) != 0; }

    std::size_t size() const { return _order.size(); }

    // The registry that objects created by QML fetch their services from.
    static ServiceRegistry *global() { return s_global; }
    static void setGlobal(ServiceRegistry *registry) { s_global = registry; }

private:
    std::unordered_map<std::type_index, void *> _byType;
    std::vector<std::shared_ptr<void>> _order;
    static inline ServiceRegistry *s_global = nullptr;
};

} // namespace orvato
