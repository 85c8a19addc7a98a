/*
 * Paints the shop's avatars and flags and a few icons in code, without image files. Shapes are
 * inside tests with a bounding box; Canvas samples them and blends their colour over what is
 * already there, so the order of the fills decides what shows on top. The picture functions stack
 * such fills on a canvas and turn it into a texture. PaintLists makes one job for each entry that
 * has no picture yet and runs the jobs on one or two threads, either for a live ShopManager or
 * ahead of time for entries read from the data folder.
 */
#include "content/item_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>

#include "economy/shop_manager.h"
#include "platform/engine/background_task.h"

namespace td {

namespace {

// A picture painted by coverage tests: each shape is a test "is this point inside", sampled 4 x 4
// times per pixel so edges are smooth. Coordinates run 0 … 1 across the width, y down. A shape also
// knows a box it stays inside, so a fill tests only the pixels under it.
struct Shape {
    std::function<bool(float x, float y)> inside;
    // The defaults cover the full width and one width down, so a shape given without a box is
    // tested on every pixel of a canvas no taller than wide.
    float x0 = 0.f, y0 = 0.f, x1 = 1.f, y1 = 1.f;  // no point outside answers true
};

class Canvas {
  public:
    // Starts fully transparent, with four floats per pixel so that many thin layers blend without
    // rounding to bytes in between.
    Canvas(int w, int h) : w_(w), h_(h), rgba_(static_cast<size_t>(w) * h * 4, 0.f) {}

    void Fill(const Shape& shape, Color c) {
        // Heights are measured in canvas widths, so circles stay round on any canvas: on one of
        // 150 x 100 pixels y runs from 0 to about 0.667.
        const float aspect = static_cast<float>(h_) / static_cast<float>(w_);
        // Samples of pixel (px, py) lie in [px, px + 1) / w across and [py, py + 1) / w down.
        const float wf = static_cast<float>(w_);
        // The box is widened by a pixel on each side against rounding and then cut to the canvas.
        // On a canvas 100 wide, x from 0.25 to 0.5 gives the pixels 24 to 50. The rows use the
        // width as well, since y is in widths.
        const int fromX = std::max(0, static_cast<int>(std::floor(shape.x0 * wf)) - 1);
        const int toX = std::min(w_, static_cast<int>(std::ceil(shape.x1 * wf)) + 1);
        const int fromY = std::max(0, static_cast<int>(std::floor(shape.y0 * wf)) - 1);
        const int toY = std::min(h_, static_cast<int>(std::ceil(shape.y1 * wf)) + 1);
        for (int py = fromY; py < toY; ++py)
            for (int px = fromX; px < toX; ++px) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        // Samples sit at the centres of a 4 x 4 grid within the pixel, at 0.125,
                        // 0.375, 0.625 and 0.875 of its width.
                        const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / 4.f) / w_;
                        const float y =
                            (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / 4.f) / h_ * aspect;
                        hits += shape.inside(x, y) ? 1 : 0;
                    }
                if (!hits) continue;
                // Coverage scales the opacity: an opaque colour with 8 of 16 samples inside is
                // blended at 0.5.
                const float a = c.a * static_cast<float>(hits) / 16.f;
                float* d = &rgba_[(static_cast<size_t>(py) * w_ + px) * 4];
                // The buffer holds colour already multiplied by its alpha: white at half coverage
                // on an empty pixel leaves 0.5 in all four channels. Finish writes these values
                // without dividing them.
                d[0] = d[0] * (1.f - a) + c.r * a;
                d[1] = d[1] * (1.f - a) + c.g * a;
                d[2] = d[2] * (1.f - a) + c.b * a;
                d[3] = d[3] * (1.f - a) + a;
            }
    }
    // Rows go out in canvas order, the top one first. Values are clamped and rounded to bytes, so
    // 0.5 becomes 128.
    TexturePtr Finish(const std::string& name) const {
        auto tex = std::make_shared<Texture>();
        tex->name = name;
        tex->width = w_;
        tex->height = h_;
        tex->repeat = false;
        tex->pixels.resize(rgba_.size());
        for (size_t i = 0; i < rgba_.size(); ++i)
            tex->pixels[i] = static_cast<uint8_t>(std::lround(std::clamp(rgba_[i], 0.f, 1.f) * 255.f));
        return tex;
    }

  private:
    int w_, h_;
    std::vector<float> rgba_;
};

struct P {
    float x, y;
};

// Compares squared distances, which spares a square root for each sample; points on the rim count
// as inside.
Shape Circle(float cx, float cy, float r) {
    return {[=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, cx - r,
            cy - r, cx + r, cy + r};
}
Shape Ring(float cx, float cy, float r, float inner) {
    return {[=](float x, float y) {
                const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                return d <= r * r && d >= inner * inner;
            },
            cx - r, cy - r, cx + r, cy + r};
}
// All four edges count as inside, so a sample on the border of two touching boxes is painted by
// both and keeps the later colour.
Shape Box(float x0, float y0, float x1, float y1) {
    return {[=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }, x0, y0, x1, y1};
}
// The points are joined in order and the last one back to the first. At least one is needed,
// because the first starts the bounding box.
Shape Polygon(std::vector<P> pts) {
    Shape s{nullptr, pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const P& p : pts) {
        s.x0 = std::min(s.x0, p.x);
        s.y0 = std::min(s.y0, p.y);
        s.x1 = std::max(s.x1, p.x);
        s.y1 = std::max(s.y1, p.y);
    }
    // The points move into the test only now, after the bounds have been taken from them.
    s.inside = [pts = std::move(pts)](float x, float y) {
        bool in = false;
        // Counts how many edges lie to the right of the point; an odd number means inside. An edge
        // counts only when its ends are on different sides of y, so a level edge drops out before
        // the division by its height, which would be zero.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
            if ((pts[i].y > y) != (pts[j].y > y) &&
                x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                in = !in;
        return in;
    };
    return s;
}
Shape Star(float cx, float cy, float r, int points = 5, float innerShare = 0.45f) {
    std::vector<P> pts;
    for (int i = 0; i < points * 2; ++i) {
        // Starts at minus a quarter turn, which is straight up because y runs down. Five points
        // give ten corners 36 degrees apart, the odd ones pulled in to 0.45 of the radius.
        const float a = -1.5707963f + static_cast<float>(i) * 3.14159265f / static_cast<float>(points);
        const float rr = i % 2 ? r * innerShare : r;
        pts.push_back({cx + std::cos(a) * rr, cy + std::sin(a) * rr});
    }
    return Polygon(pts);
}
// Keeps the box of `a`, since cutting a piece away can never make the shape larger.
Shape Minus(Shape a, Shape b) {
    Shape s = a;
    s.inside = [a = std::move(a.inside), b = std::move(b.inside)](float x, float y) {
        return a(x, y) && !b(x, y);
    };
    return s;
}
// Joins two shapes into one fill. Filled one after the other in a translucent colour, such as a
// flag's rim, they would come out denser where they overlap.
Shape Either(Shape a, Shape b) {
    return {[a = a.inside, b = b.inside](float x, float y) { return a(x, y) || b(x, y); },
            std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

const Color kInk{0.08f, 0.08f, 0.11f, 1.f};
const Color kPaper{1.f, 1.f, 1.f, 1.f};

// Moves each channel the share `t` of the way to white: 0.2 with 0.65 gives 0.72. The result is
// opaque whatever the input's alpha.
Color Lighter(Color c, float t) {
    return {c.r + (1.f - c.r) * t, c.g + (1.f - c.g) * t, c.b + (1.f - c.b) * t, 1.f};
}
// The weights add up to 1, so black gives 0, white gives 1 and pure red 0.3.
float Luma(Color c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// The emblem centred on (cx, cy) with size s (half its extent), in colour `c` with details in `d`.
void Emblem(Canvas& k, const std::string& e, float cx, float cy, float s, Color c, Color d) {
    // A name without a branch here, "none" among them, paints nothing and leaves the background as
    // it is.
    if (e == "smile") {
        k.Fill(Circle(cx, cy, s), c);
        k.Fill(Circle(cx - s * 0.38f, cy - s * 0.25f, s * 0.14f), d);
        k.Fill(Circle(cx + s * 0.38f, cy - s * 0.25f, s * 0.14f), d);
        // The mouth is the lower part of a ring: the box spans the canvas width and removes
        // everything above a line just under the middle.
        k.Fill(Minus(Ring(cx, cy + s * 0.05f, s * 0.6f, s * 0.42f), Box(0, 0, 1, cy + s * 0.12f)), d);
    } else if (e == "star") {
        // Moved down a little because a five-pointed star reaches a full radius up but only about
        // 0.81 down, and would look too high.
        k.Fill(Star(cx, cy + s * 0.08f, s), c);
    } else if (e == "stars") {
        k.Fill(Star(cx - s * 0.5f, cy, s * 0.5f), c);
        k.Fill(Star(cx + s * 0.5f, cy, s * 0.5f), c);
    } else if (e == "bolt") {
        k.Fill(Polygon({{cx + s * 0.2f, cy - s},
                        {cx - s * 0.55f, cy + s * 0.12f},
                        {cx - s * 0.02f, cy + s * 0.12f},
                        {cx - s * 0.25f, cy + s},
                        {cx + s * 0.55f, cy - s * 0.15f},
                        {cx + s * 0.02f, cy - s * 0.15f}}),
               c);
    } else if (e == "crown") {
        k.Fill(Polygon({{cx - s, cy + s * 0.6f},
                        {cx - s, cy - s * 0.5f},
                        {cx - s * 0.5f, cy},
                        {cx, cy - s * 0.75f},
                        {cx + s * 0.5f, cy},
                        {cx + s, cy - s * 0.5f},
                        {cx + s, cy + s * 0.6f}}),
               c);
        k.Fill(Circle(cx, cy + s * 0.25f, s * 0.15f), d);
    } else if (e == "heart") {
        k.Fill(
            Either(
                Either(Circle(cx - s * 0.45f, cy - s * 0.25f, s * 0.5f),
                       Circle(cx + s * 0.45f, cy - s * 0.25f, s * 0.5f)),
                Polygon({{cx - s * 0.93f, cy - s * 0.05f}, {cx + s * 0.93f, cy - s * 0.05f}, {cx, cy + s}})),
            c);
    } else if (e == "diamond") {
        k.Fill(Polygon({{cx, cy - s}, {cx + s * 0.7f, cy}, {cx, cy + s}, {cx - s * 0.7f, cy}}), c);
    } else if (e == "skull") {
        k.Fill(Either(Circle(cx, cy - s * 0.15f, s * 0.75f),
                      Box(cx - s * 0.4f, cy, cx + s * 0.4f, cy + s * 0.85f)),
               c);
        k.Fill(Circle(cx - s * 0.3f, cy - s * 0.15f, s * 0.2f), d);
        k.Fill(Circle(cx + s * 0.3f, cy - s * 0.15f, s * 0.2f), d);
        // Three thin bars in the detail colour split the jaw into teeth; each is 0.08 of the size
        // wide.
        for (float x : {-0.2f, 0.f, 0.2f})
            k.Fill(Box(cx + s * (x - 0.04f), cy + s * 0.5f, cx + s * (x + 0.04f), cy + s * 0.85f), d);
    } else if (e == "moon") {
        // The second circle, moved right and slightly up, bites out the side and leaves a crescent
        // open to the right.
        k.Fill(Minus(Circle(cx, cy, s), Circle(cx + s * 0.45f, cy - s * 0.2f, s * 0.8f)), c);
    } else if (e == "eye") {
        k.Fill(Polygon({{cx, cy - s}, {cx + s, cy + s * 0.75f}, {cx - s, cy + s * 0.75f}}), c);
        k.Fill(Circle(cx, cy + s * 0.2f, s * 0.28f), d);
    } else if (e == "plus") {
        k.Fill(Either(Box(cx - s * 0.3f, cy - s, cx + s * 0.3f, cy + s),
                      Box(cx - s, cy - s * 0.3f, cx + s, cy + s * 0.3f)),
               c);
    } else if (e == "cross") {
        // A saltire: two diagonal bars.
        const float w = s * 0.28f;
        k.Fill(
            Either(
                Polygon(
                    {{cx - s, cy - s + w}, {cx - s + w, cy - s}, {cx + s, cy + s - w}, {cx + s - w, cy + s}}),
                Polygon({{cx + s, cy - s + w},
                         {cx + s - w, cy - s},
                         {cx - s, cy + s - w},
                         {cx - s + w, cy + s}})),
            c);
    } else if (e == "flame") {
        k.Fill(Either(Circle(cx, cy + s * 0.35f, s * 0.6f), Polygon({{cx - s * 0.58f, cy + s * 0.2f},
                                                                     {cx + s * 0.1f, cy - s},
                                                                     {cx + s * 0.58f, cy + s * 0.2f}})),
               c);
        k.Fill(Circle(cx, cy + s * 0.5f, s * 0.28f), d);
    } else if (e == "cat") {
        k.Fill(Either(Circle(cx, cy + s * 0.15f, s * 0.72f),
                      Either(Polygon({{cx - s * 0.75f, cy - s * 0.05f},
                                      {cx - s * 0.7f, cy - s},
                                      {cx - s * 0.15f, cy - s * 0.45f}}),
                             Polygon({{cx + s * 0.75f, cy - s * 0.05f},
                                      {cx + s * 0.7f, cy - s},
                                      {cx + s * 0.15f, cy - s * 0.45f}}))),
               c);
        k.Fill(Polygon({{cx - s * 0.45f, cy + s * 0.05f},
                        {cx - s * 0.15f, cy - s * 0.05f},
                        {cx - s * 0.2f, cy + s * 0.15f}}),
               d);
        k.Fill(Polygon({{cx + s * 0.45f, cy + s * 0.05f},
                        {cx + s * 0.15f, cy - s * 0.05f},
                        {cx + s * 0.2f, cy + s * 0.15f}}),
               d);
        k.Fill(
            Polygon({{cx - s * 0.1f, cy + s * 0.35f}, {cx + s * 0.1f, cy + s * 0.35f}, {cx, cy + s * 0.48f}}),
            d);
    } else if (e == "circle") {
        k.Fill(Circle(cx, cy, s * 0.8f), c);
    } else if (e == "ring") {
        k.Fill(Ring(cx, cy, s * 0.85f, s * 0.55f), c);
    } else if (e == "triangle") {
        k.Fill(Polygon({{cx - s, cy - s}, {cx + s * 0.8f, cy}, {cx - s, cy + s}}), c);
    }
}
}  // namespace

const std::vector<std::string>& EmblemNames() {
    // The order matters: PaintLists picks from the first twelve by index for avatars without an
    // emblem, so moving one of these changes existing pictures. New names belong after them.
    static const std::vector<std::string> names = {"smile",  "star",  "bolt", "crown",    "heart", "diamond",
                                                   "skull",  "moon",  "eye",  "plus",     "flame", "cat",
                                                   "circle", "cross", "ring", "triangle", "stars", "none"};
    return names;
}

TexturePtr MakeAvatarPicture(Color color, const std::string& emblem, int size) {
    Canvas k(size, size);
    // The alpha from the catalogue is dropped, so a badge is solid whatever its entry says.
    color.a = 1.f;
    // A badge: a light rim, the catalogue colour, a darker lower half for depth, and the emblem.
    k.Fill(Circle(0.5f, 0.5f, 0.49f), Lighter(color, 0.65f));
    k.Fill(Circle(0.5f, 0.5f, 0.44f), color);
    // At an opacity of 0.6 the shade leaves 0.88 of the colour: 0.8 x 0.6 from the shade plus 0.4
    // from below.
    Color shade{color.r * 0.8f, color.g * 0.8f, color.b * 0.8f, 0.6f};
    k.Fill(Minus(Circle(0.5f, 0.5f, 0.44f), Box(0.f, 0.f, 1.f, 0.62f)), shade);
    // Pure red, at 0.3, counts as dark and gets a white emblem; yellow, at 0.89, gets an ink one.
    // On a dark badge the details take the badge colour and look like holes.
    const bool dark = Luma(color) < 0.55f;
    Emblem(k, emblem, 0.5f, 0.5f, 0.27f, dark ? kPaper : kInk, dark ? color : Lighter(color, 0.85f));
    return k.Finish("avatar");
}

TexturePtr MakeFlagPicture(const std::vector<Color>& colors, const std::string& pattern,
                           const std::string& emblem, int width, int height) {
    Canvas k(width, height);
    // An empty list becomes one white stripe, so the first and last colours used below exist.
    std::vector<Color> c = colors.empty() ? std::vector<Color>{kPaper} : colors;
    for (Color& x : c)
        x.a = 1.f;
    const float h = static_cast<float>(height) / static_cast<float>(width);  // the canvas's y extent
    const size_t n = c.size();
    for (size_t i = 0; i < n; ++i) {
        // The stripe covers this share of the flag: of three stripes the second runs from 1/3 to
        // 2/3.
        const float a = static_cast<float>(i) / n, b = static_cast<float>(i + 1) / n;
        if (pattern == "vertical")
            k.Fill(Box(a, 0.f, b, h), c[i]);
        else if (pattern == "diagonal")
            k.Fill({[=](float x, float y) {
                        // Dividing y by the flag's height brings both axes to 0 … 1, so t is 0 at
                        // the top left corner and 1 at the bottom right. Two colours meet along
                        // the line between the other two corners. The small tolerance keeps
                        // rounding from leaving gaps between stripes.
                        const float t = (x + y / h) * 0.5f;
                        return t >= a - 1e-4f && t <= b + 1e-4f;
                    },
                    0.f, 0.f, 1.f, h},
                   c[i]);
        else
            k.Fill(Box(0.f, a * h, 1.f, b * h), c[i]);
    }
    // The emblem takes the colour that stands out most from the first stripe.
    Color mark = Luma(c[0]) < 0.5f ? kPaper : kInk;
    // The last stripe's colour is used only with enough contrast: on a flag from red (0.3) to
    // white (1) the gap is 0.7 and the mark is white, while from blue (0.11) to red it is 0.19 and
    // the tone chosen above stays.
    if (n > 1 && std::fabs(Luma(c[n - 1]) - Luma(c[0])) > 0.45f) mark = c[n - 1];
    // Other pattern names also fall through to horizontal bands above, but only this exact one
    // moves the emblem to the left.
    const float cx = pattern == "horizontal" ? 0.3f : 0.5f;
    // A rim in the opposite tone keeps the emblem readable where it crosses a stripe of its own colour.
    const Color rim = Luma(mark) < 0.5f ? Color{1.f, 1.f, 1.f, 0.85f} : Color{0.f, 0.f, 0.f, 0.55f};
    // The same emblem is painted first at 0.36 of the height and then at 0.3 on top, so the larger
    // copy shows around it as the rim.
    Emblem(k, emblem, cx, h * 0.5f, h * 0.36f, rim, rim);
    Emblem(k, emblem, cx, h * 0.5f, h * 0.3f, mark, c[0]);
    return k.Finish("flag");
}

TexturePtr MakeIcon(const std::string& name, int size) {
    Canvas k(size, size);
    // Names outside this chain get a plain white disc, so the caller has a picture in any case.
    if (name == "key") {
        const Color gold = Color::FromHex(0xffc83d), dark = Color::FromHex(0x9a6a00);
        k.Fill(Ring(0.3f, 0.5f, 0.22f, 0.1f), gold);
        k.Fill(Box(0.46f, 0.44f, 0.92f, 0.56f), gold);
        k.Fill(Box(0.72f, 0.56f, 0.8f, 0.72f), gold);
        k.Fill(Box(0.84f, 0.56f, 0.92f, 0.68f), gold);
        // A thin dark ring just inside the hole of the bow gives it depth.
        k.Fill(Ring(0.3f, 0.5f, 0.1f, 0.07f), dark);
    } else if (name == "video") {
        k.Fill({[](float x, float y) {
                   // A rounded screen.
                   const float dx = std::max(std::fabs(x - 0.5f) - 0.32f, 0.f),
                               dy = std::max(std::fabs(y - 0.5f) - 0.2f, 0.f);
                   // The distance is taken from an inner rectangle, so its corners come out round
                   // with a radius of 0.1. The screen spans 0.08 to 0.92 across and 0.2 to 0.8
                   // down.
                   return dx * dx + dy * dy <= 0.1f * 0.1f;
               }},
               Color::FromHex(0x7b5cff));
        k.Fill(Polygon({{0.42f, 0.32f}, {0.68f, 0.5f}, {0.42f, 0.68f}}), kPaper);
    } else if (name == "coin") {
        k.Fill(Circle(0.5f, 0.5f, 0.46f), Color::FromHex(0xc98a00));
        // The face sits a little higher than the darker disc, which therefore shows mostly at the
        // bottom, like the coin's edge.
        k.Fill(Circle(0.5f, 0.47f, 0.4f), Color::FromHex(0xffc83d));
        k.Fill(Ring(0.5f, 0.47f, 0.3f, 0.25f), Color::FromHex(0xe0a100));
        k.Fill(Star(0.5f, 0.48f, 0.17f), Color::FromHex(0xfff0b0));
    } else {
        k.Fill(Circle(0.5f, 0.5f, 0.45f), kPaper);
    }
    return k.Finish(name);
}

namespace {

// Each picture is its own: with `threads` 2, half of them go to a second thread.
void PaintLists(std::vector<ShopAvatarModel>& avatars, std::vector<ShopFlagModel>& flags, int threads) {
    const auto& names = EmblemNames();
    // The jobs refer to the list entries directly, so neither list may grow or shrink until they
    // have run. Each job writes only its own entry's picture, which lets two threads work without
    // a lock.
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < avatars.size(); ++i) {
        ShopAvatarModel& a = avatars[i];
        // An entry that already has a picture keeps it, so painting a list twice costs nothing the
        // second time.
        if (a.picture) continue;
        jobs.emplace_back([&a, emblem = a.emblem.empty() ? names[i % 12] : a.emblem] {
            a.picture = MakeAvatarPicture(a.color, emblem);
        });
    }
    for (ShopFlagModel& f : flags) {
        if (f.picture) continue;
        jobs.emplace_back(
            [&f] { f.picture = MakeFlagPicture(f.colors, f.pattern, f.emblem.empty() ? "none" : f.emblem); });
    }
    // Two runners with step 2 split the jobs by turns: one takes 0, 2, 4 and the other 1, 3, 5.
    auto run = [&jobs](size_t from, size_t step) {
        for (size_t i = from; i < jobs.size(); i += step)
            jobs[i]();
    };
    if (threads < 2) {
        run(0, 1);
        return;
    }
    std::future<void> other = std::async(std::launch::async, run, 1, 2);
    run(0, 2);
    // Waits for the second thread, which still uses the local job list, and passes on an exception
    // thrown there.
    other.get();
}

}  // namespace

void PaintCatalogue(ShopManager& shop) {
    PaintLists(shop.shopAvatars, shop.shopFlags, 2);
}

// The folder name is captured by copy because the work can outlast this call. Entries are read and
// painted without a ShopManager, and BuildGameScene picks up the result through its
// paintedCatalogue option.
std::future<ShopManager::PictureEntries> PaintCatalogueAhead(const std::string& dataDir) {
    // One thread is enough: the window takes longer than the whole catalogue.
    return RunWhenIdle([dataDir] {
        ShopManager::PictureEntries read = ShopManager::ReadPictureEntries(dataDir);
        PaintLists(read.avatars, read.flags, 1);
        return read;
    });
}

}  // namespace td
