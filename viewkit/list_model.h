#pragma once
// A list of items shown by item views (QListView, QTableView, a grid of delegates), kept in step with a
// state holder's list state row by row: rows are keyed by an id, and each new list is brought in as
// removals, moves, insertions and changes of the rows concerned, never a reset. Views keep their
// selection, scroll position and current row across updates, and a changed row repaints alone.
//
//   auto* model = new viewkit::ListModel<SaleOrder>(
//       [](const SaleOrder& o) { return o.id; },
//       [](const SaleOrder& o, int role) -> QVariant {
//           return role == Qt::DisplayRole ? QVariant(QString::fromStdString(o.id)) : QVariant();
//       },
//       this);
//   model->bind(orderCubit, [](const OrderState& s) -> std::optional<std::vector<SaleOrder>> {
//       if (auto* loaded = std::get_if<OrdersLoaded>(&s)) return loaded->orders;
//       return std::nullopt;  // a state without a list keeps the rows shown
//   });
//   view->setModel(model);
//
// Keys must be unique within a list; a list with a repeated key is shown as it comes (one reset).
// Items that compare with == raise dataChanged only when they differ; other items on every update.

#include "viewkit/cubit.h"

#include <QAbstractListModel>

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace viewkit {

template <typename Item>
class ListModel : public QAbstractListModel {
public:
    using Key = std::string;
    using KeyOf = std::function<Key(const Item&)>;
    using Data = std::function<QVariant(const Item&, int role)>;
    // The role under which every row answers its key (as text).
    static constexpr int KeyRole = Qt::UserRole + 0x100;

    ListModel(KeyOf keyOf, Data data, QObject* parent = nullptr)
        : QAbstractListModel(parent), keyOf_(std::move(keyOf)), data_(std::move(data)) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
        const Item& item = items_[static_cast<std::size_t>(index.row())];
        if (role == KeyRole) return QString::fromStdString(keyOf_(item));
        return data_ ? data_(item, role) : QVariant();
    }

    const std::vector<Item>& items() const { return items_; }
    const Item& at(int row) const { return items_.at(static_cast<std::size_t>(row)); }
    // The row of the item with this key, or -1.
    int rowOf(const Key& key) const {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (keyOf_(items_[i]) == key) return static_cast<int>(i);
        return -1;
    }

    // Brings the rows to `next`: rows whose key is gone are removed, rows that moved are moved, new keys
    // are inserted where they stand, and kept rows whose item differs are reported changed.
    void setItems(std::vector<Item> next) {
        std::vector<Key> keys;
        keys.reserve(next.size());
        for (const Item& item : next) keys.push_back(keyOf_(item));
        syncRows(keys, nullptr, [&next](std::size_t i) { return std::move(next[i]); });
    }

    // The same, for a list most of whose rows are already right: the rows come to the keys `keys` in that
    // order, and an item is built (make(i) for keys[i]) only for a new key or a kept row that `stillRight`
    // refuses; the other rows stay as they are, unbuilt and uncompared. No `stillRight`: every row is built.
    void syncRows(const std::vector<Key>& keys, const std::function<bool(const Item&)>& stillRight,
                  const std::function<Item(std::size_t)>& make) {
        std::unordered_set<Key> wanted;
        wanted.reserve(keys.size());
        for (const Key& key : keys) {
            if (!wanted.insert(key).second) {
                std::vector<Item> all;
                all.reserve(keys.size());
                for (std::size_t i = 0; i < keys.size(); ++i) all.push_back(make(i));
                beginResetModel();
                items_ = std::move(all);
                endResetModel();
                return;
            }
        }
        removeRowsNotIn(wanted);
        std::unordered_set<Key> present;
        present.reserve(items_.size());
        for (const Item& item : items_) present.insert(keyOf_(item));

        int changedFrom = -1;  // the open run of changed rows, reported as one range
        auto flushChanged = [&](int end) {
            if (changedFrom >= 0) emit dataChanged(index(changedFrom), index(end - 1));
            changedFrom = -1;
        };
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const int row = static_cast<int>(i);
            const Key& key = keys[i];
            if (!present.count(key)) {
                flushChanged(row);
                beginInsertRows(QModelIndex(), row, row);
                items_.insert(items_.begin() + row, make(i));
                endInsertRows();
                continue;
            }
            if (keyOf_(items_[i]) != key) {
                flushChanged(row);
                std::size_t from = i + 1;
                while (keyOf_(items_[from]) != key) ++from;
                beginMoveRows(QModelIndex(), static_cast<int>(from), static_cast<int>(from), QModelIndex(), row);
                Item moved = std::move(items_[from]);
                items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(from));
                items_.insert(items_.begin() + row, std::move(moved));
                endMoveRows();
            }
            bool changed = false;
            if (!stillRight || !stillRight(items_[i])) {
                Item next = make(i);
                changed = differs(items_[i], next);
                items_[i] = std::move(next);
            }
            if (changed) {
                if (changedFrom < 0) changedFrom = row;
            } else {
                flushChanged(row);
            }
        }
        flushChanged(static_cast<int>(items_.size()));
    }

    // Follows the state holder: the current state at once, then every published one. `select` gives the
    // list a state carries, or nothing to keep the rows shown. Ends when the model or the state holder goes.
    template <typename State, typename Select>
    void bind(Cubit<State>& cubit, Select select) {
        auto apply = [this, select = std::move(select)](const State& state) {
            if (std::optional<std::vector<Item>> list = select(state)) setItems(std::move(*list));
        };
        apply(cubit.state());
        subscription_ = cubit.listen(std::move(apply));
    }

private:
    static bool differs(const Item& a, const Item& b) {
        if constexpr (std::equality_comparable<Item>)
            return !(a == b);
        else
            return true;
    }

    // Removes, bottom up and one contiguous range at a time, the rows whose key is not wanted.
    void removeRowsNotIn(const std::unordered_set<Key>& wanted) {
        int row = static_cast<int>(items_.size()) - 1;
        while (row >= 0) {
            if (wanted.count(keyOf_(items_[static_cast<std::size_t>(row)]))) {
                --row;
                continue;
            }
            int first = row;
            while (first > 0 && !wanted.count(keyOf_(items_[static_cast<std::size_t>(first - 1)]))) --first;
            beginRemoveRows(QModelIndex(), first, row);
            items_.erase(items_.begin() + first, items_.begin() + row + 1);
            endRemoveRows();
            row = first - 1;
        }
    }

    KeyOf keyOf_;
    Data data_;
    std::vector<Item> items_;
    Subscription subscription_;
};

}  // namespace viewkit
