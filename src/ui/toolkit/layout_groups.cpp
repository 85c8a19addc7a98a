/*
 * Arranges the active children of a container in a column or a grid by rewriting their anchors,
 * size and position, and can then fit the container's height to them. Heights are read at the time
 * of the call, so a child that fits its own height has to be rebuilt before the column holding it.
 */
#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace td {

namespace {
// Inactive children and those without a RectTransform are skipped and leave no gap.
std::vector<RectTransform*> LaidOutChildren(const Component& owner) {
    std::vector<RectTransform*> out;
    for (Transform* t : owner.transform()->children())
        if (t->gameObject()->activeSelf())
            if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) out.push_back(rt);
    return out;
}

// Places a child's top-left corner at (x, -y) from the parent's top-left corner.
void PlaceTopLeft(RectTransform& child, float x, float y, Vector2 size) {
    child.anchorMin = child.anchorMax = Vector2(0.f, 1.f);
    child.sizeDelta = size;
    // The position refers to the pivot, not the corner: pivot (0.5, 0.5) and size (100, 40) at x
    // 10, y 20 give (60, -40).
    child.anchoredPosition = {x + child.pivot.x * size.x, -y - (1.f - child.pivot.y) * size.y};
}
}  // namespace

void VerticalLayout::Rebuild() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    float inner = rt->rect().width() - paddingLeft - paddingRight;
    float y = paddingTop;
    bool any = false;
    for (RectTransform* child : LaidOutChildren(*this)) {
        // Read before PlaceTopLeft replaces the anchors, since the size of a stretched child
        // depends on them.
        Vector2 size = child->rect().size();
        if (controlChildWidth) size.x = inner;
        float x = paddingLeft;
        if (childAlignment == Label::HorizontalAlign::Center) x += (inner - size.x) * 0.5f;
        if (childAlignment == Label::HorizontalAlign::Right) x += inner - size.x;
        PlaceTopLeft(*child, x, y, size);
        y += size.y + spacing;
        any = true;
    }
    // Takes back the gap added after the last child.
    if (any) y -= spacing;
    if (fitHeight) rt->SetSizeWithCurrentAnchors(1, y + paddingBottom);
}

int GridLayout::ColumnCount() const {
    if (constraintCount > 0) return constraintCount;
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return 1;
    float inner = rt->rect().width() - paddingLeft - paddingRight;
    float step = cellSize.x + spacing.x;
    if (step <= 0.f) return 1;
    // A row of n cells has n - 1 gaps, so one gap is added first: inner 320, cell 100, spacing 10
    // give 330 / 110 = 3. The small term keeps rounding from losing a column.
    return std::max(1, static_cast<int>(std::floor((inner + spacing.x) / step + 1e-4f)));
}

void GridLayout::Rebuild() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    int cols = ColumnCount();
    std::vector<RectTransform*> children = LaidOutChildren(*this);
    for (size_t i = 0; i < children.size(); ++i) {
        int row = static_cast<int>(i) / cols, col = static_cast<int>(i) % cols;
        PlaceTopLeft(*children[i], paddingLeft + static_cast<float>(col) * (cellSize.x + spacing.x),
                     paddingTop + static_cast<float>(row) * (cellSize.y + spacing.y), cellSize);
    }
    if (fitHeight) {
        // Rounds up: 7 children in 3 columns need 3 rows.
        int rows = (static_cast<int>(children.size()) + cols - 1) / cols;
        float h = paddingTop + paddingBottom;
        if (rows > 0) h += static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
        rt->SetSizeWithCurrentAnchors(1, h);
    }
}

}  // namespace td
