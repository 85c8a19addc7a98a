#pragma once
// Extensions: folds and lookups over collections and the scene hierarchy.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <ranges>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace td {

class Extensions {
  public:
    // The element at index clamped to the list. An empty list has no element to give: that is logged
    // and a default-constructed value is returned.
    template <typename T>
    static const T& AtCapped(const std::vector<T>& list, int index) {
        if (list.empty()) {
            static const T fallback{};
            Log::Error("AtCapped was asked for an element of an empty list");
            return fallback;
        }
        int last = static_cast<int>(list.size()) - 1;
        return list[static_cast<size_t>(std::clamp(index, 0, last))];
    }

    // The element at index; null when the index is outside the list (catalogue entries by id).
    template <typename T>
    static const T* TryAt(const std::vector<T>& list, int index) {
        return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)]
                                                                      : nullptr;
    }

    // The first item with the largest f(item); none for an empty input.
    template <std::ranges::input_range R, typename F>
    static std::optional<std::ranges::range_value_t<R>> Maximise(R&& items, F&& f) {
        return Best(items, f, [](const auto& a, const auto& b) { return a > b; });
    }
    // The first item with the smallest f(item); none for an empty input.
    template <std::ranges::input_range R, typename F>
    static std::optional<std::ranges::range_value_t<R>> Minimise(R&& items, F&& f) {
        return Best(items, f, [](const auto& a, const auto& b) { return a < b; });
    }
    // The largest f(item), the first one on ties; none for an empty input.
    template <std::ranges::input_range R, typename F>
    static auto MaxValue(R&& items, F&& f) {
        using V = std::decay_t<std::invoke_result_t<F&, std::ranges::range_reference_t<R>>>;
        std::optional<V> best;
        for (auto&& item : items) {
            V v = f(item);
            if (!best || *best < v) best = std::move(v);
        }
        return best;
    }
    // Calls action(item, index) with a 0-based index, in order.
    template <std::ranges::input_range R, typename F>
    static void ForEach(R&& items, F&& action) {
        int index = 0;
        for (auto&& item : items)
            action(item, index++);
    }
    // Left fold: accumulator = f(accumulator, item) for each item in order.
    template <std::ranges::input_range R, typename A, typename F>
    static A LFold(R&& items, A accumulator, F&& f) {
        for (auto&& item : items)
            accumulator = f(std::move(accumulator), item);
        return accumulator;
    }
    // Depth first, children in order: the node itself when its object has exactly that name, else the
    // first match below it; null when there is none. Inactive objects are searched too.
    static Transform* FindRecursive(Transform* node, std::string_view name) {
        if (!node) return nullptr;
        if (node->gameObject()->name == name) return node;
        for (Transform* child : node->children())
            if (Transform* found = FindRecursive(child, name)) return found;
        return nullptr;
    }

  private:
    template <typename R, typename F, typename Better>
    static std::optional<std::ranges::range_value_t<R>> Best(R& items, F& f, Better better) {
        using K = std::decay_t<std::invoke_result_t<F&, std::ranges::range_reference_t<R>>>;
        std::optional<std::ranges::range_value_t<R>> best;
        std::optional<K> bestKey;
        for (auto&& item : items) {
            K key = f(item);
            if (!bestKey || better(key, *bestKey)) {
                bestKey = std::move(key);
                best = item;
            }
        }
        return best;
    }
};

}  // namespace td
