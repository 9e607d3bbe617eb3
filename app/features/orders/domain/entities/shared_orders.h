#pragma once
// A list of orders that many holders share read-only: copying the list copies one pointer, and an order
// a change did not touch is the same object in the next list, so a busy day's list is not copied order by
// order at every snapshot and at every listener.
//
//   SharedOrders day = repo-delivered list;
//   for (const SaleOrder& o : day) ...;          // in the database's document order
//   day.shared(i)                                 // the order itself, to keep beyond the list

#include "features/orders/domain/entities/sale_order.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

class SharedOrders {
public:
    using Shared = std::shared_ptr<const SaleOrder>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = SaleOrder;
        using difference_type = std::ptrdiff_t;
        using pointer = const SaleOrder*;
        using reference = const SaleOrder&;

        const_iterator() = default;
        explicit const_iterator(std::vector<Shared>::const_iterator at) : at_(at) {}
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() { return --at_, *this; }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
        const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        std::vector<Shared>::const_iterator at_;
    };
    using iterator = const_iterator;
    using value_type = SaleOrder;
    using size_type = std::size_t;

    SharedOrders() = default;
    // A list of orders of one's own (fixtures, tests): each order is moved into a shared one.
    SharedOrders(std::vector<SaleOrder> orders) {  // NOLINT(google-explicit-constructor): a list is a list
        std::vector<Shared> shared;
        shared.reserve(orders.size());
        for (SaleOrder& o : orders) shared.push_back(std::make_shared<const SaleOrder>(std::move(o)));
        items_ = std::make_shared<const std::vector<Shared>>(std::move(shared));
    }
    explicit SharedOrders(std::vector<Shared> orders)
        : items_(std::make_shared<const std::vector<Shared>>(std::move(orders))) {}
    // A list others share (a live list's, which it changes only once no holder is left).
    explicit SharedOrders(std::shared_ptr<const std::vector<Shared>> orders) : items_(std::move(orders)) {}

    const_iterator begin() const { return const_iterator(items().begin()); }
    const_iterator end() const { return const_iterator(items().end()); }
    std::size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const SaleOrder& operator[](std::size_t i) const { return *items()[i]; }
    const SaleOrder& front() const { return *items().front(); }
    const SaleOrder& back() const { return *items().back(); }
    const Shared& shared(std::size_t i) const { return items()[i]; }
    const std::vector<Shared>& items() const { return items_ ? *items_ : none(); }

    // Equal orders in the same order (the same shared orders compare at once).
    friend bool operator==(const SharedOrders& a, const SharedOrders& b) {
        if (a.items_ == b.items_) return true;
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a.items()[i] != b.items()[i] && !(*a.items()[i] == *b.items()[i])) return false;
        return true;
    }

private:
    static const std::vector<Shared>& none() {
        static const std::vector<Shared> empty;
        return empty;
    }
    std::shared_ptr<const std::vector<Shared>> items_;
};
