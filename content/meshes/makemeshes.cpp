// Makes the JSON sources of the product's generated meshes: two-sided cards, boxes, tiles, flat
// grids for lighting, and the grids whose morph sets curl, roll, fold and wrap a picture.
//
// Every mesh follows the scene convention of the software engine: the 4 x 3 picture plane in
// z = 0 fills the frame, triangles are clockwise seen from their front, (u, v) = (0, 0) is the
// picture's bottom left. Surface index 0 is the picture side, 1 the other side (for boxes the
// faces front, right, back, left, top, bottom).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float width = 4.0f;
constexpr float height = 3.0f;

struct vec {
    float x, y, z;
};

vec operator+(vec a, vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
vec operator*(vec a, float f) {
    return {a.x * f, a.y * f, a.z * f};
}

// A point of a grid: its place in the picture plane and its texture coordinate.
struct gridpoint {
    float x, y; // on the 4 x 3 plane
    float u, v;
};

// Where a grid point of the flat picture goes in morph stage `stage` (0 the flat plane).
using shaping = std::function<vec(int stage, float x, float y)>;

class mesh {
  public:
    explicit mesh(int surfaces, int stages = 0) : surfaces(surfaces), stages(stages) {}

    // A triangle of three corners; `key` ties corners at the same place into share chains
    // (negative: no chain).
    void triangle(gridpoint const (&c)[3], long const (&key)[3], int front, int back,
                  shaping const& shape) {
        for (int k = 0; k < 3; ++k) {
            corners.push_back(c[k]);
            keys.push_back(key[k]);
        }
        sides.push_back({front, back});
        shapes.push_back(shape);
    }

    // Two triangles over the quad of corners bottom left, top left, top right, bottom right,
    // clockwise from the front; reversed, they face the other way.
    void quad(gridpoint const (&c)[4], long const (&key)[4], int front, int back,
              shaping const& shape, bool reversed = false) {
        if (!reversed) {
            triangle({c[0], c[1], c[2]}, {key[0], key[1], key[2]}, front, back, shape);
            triangle({c[0], c[2], c[3]}, {key[0], key[2], key[3]}, front, back, shape);
        } else {
            triangle({c[0], c[2], c[1]}, {key[0], key[2], key[1]}, front, back, shape);
            triangle({c[0], c[3], c[2]}, {key[0], key[3], key[2]}, front, back, shape);
        }
    }

    // Numbers for `count` places of share chains, distinct from every earlier call's.
    long newplaces(long count) {
        long const first = places;
        places += count;
        return first;
    }

    bool write(std::filesystem::path const& file) const;

  private:
    long places = 0;
    int surfaces;
    int stages;
    std::vector<gridpoint> corners;
    std::vector<long> keys;
    std::vector<std::pair<int, int>> sides;
    std::vector<shaping> shapes; // one per triangle

    vec place(std::size_t corner, int stage) const {
        gridpoint const& g = corners[corner];
        return shapes[corner / 3](stage, g.x, g.y);
    }
};

void putvec(std::ostream& out, vec p) {
    char text[96];
    std::snprintf(text, sizeof text, "[%.7g, %.7g, %.7g]", double(p.x), double(p.y), double(p.z));
    out << text;
}

bool mesh::write(std::filesystem::path const& file) const {
    std::ofstream out(file);
    out << "{\"format\": \"vek mesh\", \"chunks\": [{\"chunk\": \"OBF1\",\n\"points\": [";
    for (std::size_t i = 0; i < corners.size(); ++i) {
        out << (i ? ",\n" : "");
        putvec(out, place(i, 0));
    }
    out << "],\n\"uvs\": [";
    for (std::size_t i = 0; i < corners.size(); ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%s[%.7g, %.7g]", i ? ", " : "", double(corners[i].u),
                      double(corners[i].v));
        out << text;
    }
    // Each chain runs from a place's first corner to its last; the last ends it with 0.
    std::vector<unsigned long> shares(corners.size(), 0);
    std::map<long, std::size_t> previous;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (keys[i] < 0) {
            continue;
        }
        auto const found = previous.find(keys[i]);
        if (found != previous.end()) {
            shares[found->second] = i;
        }
        previous[keys[i]] = i;
    }
    out << "],\n\"shares\": [";
    for (std::size_t i = 0; i < shares.size(); ++i) {
        out << (i ? ", " : "") << shares[i];
    }
    out << "],\n\"triangles\": [";
    for (std::size_t t = 0; t < sides.size(); ++t) {
        out << (t ? ", " : "") << "[" << sides[t].first << ", " << sides[t].second << "]";
    }
    out << "]";
    if (stages > 0) {
        out << ",\n\"morphsets\": [";
        for (int s = 0; s < stages; ++s) {
            out << (s ? ",\n" : "") << "[";
            for (std::size_t i = 0; i < corners.size(); ++i) {
                out << (i ? ", " : "");
                putvec(out, place(i, s));
            }
            out << "]";
        }
        out << "]";
    }
    out << ",\n\"surfacecount\": " << surfaces << "}]}\n";
    return bool(out);
}

vec flat(int, float x, float y) {
    return {x, y, 0.0f};
}

// A grid of cols x rows cells over the part [x0, x1] x [y0, y1] of the picture plane, its
// texture taken from the same part, shaped by `shape`; front surface `front`, back `back`.
void grid(mesh& m, int cols, int rows, float x0, float x1, float y0, float y1, int front, int back,
          shaping const& shape) {
    auto point = [&](int i, int j) {
        float const x = x0 + (x1 - x0) * float(i) / float(cols);
        float const y = y0 + (y1 - y0) * float(j) / float(rows);
        return gridpoint{x, y, (x + width / 2) / width, (y + height / 2) / height};
    };
    long const base = m.newplaces(long(cols + 1) * (rows + 1));
    auto key = [&](int i, int j) { return base + long(j) * (cols + 1) + i; };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            m.quad({point(i, j), point(i, j + 1), point(i + 1, j + 1), point(i + 1, j)},
                   {key(i, j), key(i, j + 1), key(i + 1, j + 1), key(i + 1, j)}, front, back,
                   shape);
        }
    }
}

// A card of the part [x0, x1] x [y0, y1] of the picture, centred on the origin when `centred`:
// surface 0 faces the viewer, surface 1 the other way, its picture turned so that it reads
// right once the card has turned half round about y (acrossu) or about x.
mesh card(float x0, float x1, float y0, float y1, bool acrossu, bool centred) {
    mesh m(2);
    float const cx = centred ? (x0 + x1) / 2 : 0.0f;
    float const cy = centred ? (y0 + y1) / 2 : 0.0f;
    auto corner = [&](float x, float y) {
        return gridpoint{x - cx, y - cy, (x + width / 2) / width, (y + height / 2) / height};
    };
    gridpoint const front[4] = {corner(x0, y0), corner(x0, y1), corner(x1, y1), corner(x1, y0)};
    m.quad(front, {-1, -1, -1, -1}, 0, 0, flat);
    // The back's corners carry the picture of the place they come to after the half turn.
    gridpoint back[4];
    for (int k = 0; k < 4; ++k) {
        gridpoint const& opposite = front[acrossu ? 3 - k : (k ^ 1)];
        back[k] = {front[k].x, front[k].y, opposite.u, opposite.v};
    }
    m.quad(back, {-1, -1, -1, -1}, 1, 1, flat, true);
    return m;
}

vec turned(vec p, int axis, double degrees) {
    double const r = degrees * pi / 180.0;
    float const c = float(std::cos(r));
    float const s = float(std::sin(r));
    if (axis == 0) {
        return {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
    }
    return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

// A box of 4 x 3 x depth whose faces front, right, back, left (turns about y) or front, top,
// back, bottom (turns about x, `aboutx`) each show a whole picture, upright once the box has
// turned that face to the viewer. The other two faces are plain.
mesh box(float depth, bool aboutx) {
    mesh m(6);
    int const faces[4] = {0, aboutx ? 4 : 1, 2, aboutx ? 5 : 3};
    double const turns[4] = {0, aboutx ? -90.0 : 90.0, 180, aboutx ? 90.0 : -90.0};
    for (int f = 0; f < 4; ++f) {
        int const axis = aboutx ? 0 : 1;
        double const angle = turns[f];
        shaping const onface = [axis, angle, depth](int, float x, float y) {
            return turned({x, y, depth / 2}, axis, angle);
        };
        grid(m, 1, 1, -width / 2, width / 2, -height / 2, height / 2, faces[f], faces[f], onface);
    }
    // The plain faces: squares of depth across, at the ends of the axis the box turns about.
    for (int end = 0; end < 2; ++end) {
        int const face = aboutx ? (end ? 1 : 3) : (end ? 4 : 5);
        float const sign = end ? 1.0f : -1.0f;
        shaping const plain = [aboutx, sign, depth](int, float x, float y) {
            // (x, y) spans the 4 x 3 plane; squeeze it onto the end face.
            float const a = x / width * (aboutx ? height : width);
            float const b = y / height * depth;
            if (aboutx) {
                return vec{sign * width / 2, b, -sign * a};
            }
            return vec{a * sign, sign * height / 2, -b};
        };
        grid(m, 1, 1, -width / 2, width / 2, -height / 2, height / 2, face, face, plain);
    }
    return m;
}

// Rolls the picture off along direction (dx, dy), which points to where the roll starts: the
// part beyond a line that sweeps back across the picture is wound round a cylinder of radius
// r lying on it. With `spiral` the wound part keeps winding (a scroll); otherwise it lies flat
// on top, face down, once past half a turn (a page peeled back). Stage 0 is flat, the last
// stage has taken everything out of the frame.
shaping curl(float dx, float dy, float r0, float r1, int stages, bool spiral) {
    float const n = std::sqrt(dx * dx + dy * dy);
    vec const d{dx / n, dy / n, 0.0f};
    float const reach = std::fabs(d.x) * width / 2 + std::fabs(d.y) * height / 2;
    return [=](int stage, float x, float y) {
        float const s = float(stage) / float(stages - 1);
        float const r = r0 + (r1 - r0) * s;
        float const end = -reach - (spiral ? 0.9f : 0.65f) * r1;
        float const line = reach + (end - reach) * s;
        float const p = x * d.x + y * d.y;
        float const a = p - line;
        vec const across{x - p * d.x, y - p * d.y, 0.0f};
        if (stage == 0 || a <= 0.0f) {
            return vec{x, y, 0.0f};
        }
        float along = 0.0f;
        float lift = 0.0f;
        if (spiral) {
            float const grow = 0.04f; // the scroll thickens by this much a turn
            float const angle = a / r;
            float const radius = r + grow * angle / float(2 * pi);
            along = line + radius * std::sin(angle);
            lift = r - radius * std::cos(angle);
        } else if (a < float(pi) * r) {
            along = line + r * std::sin(a / r);
            lift = r * (1.0f - std::cos(a / r));
        } else {
            along = line - (a - float(pi) * r);
            lift = 2 * r;
        }
        return across + d * along + vec{0.0f, 0.0f, lift};
    };
}

// Folds the picture like a fan into `strips` upright strips toward its left edge; the last
// stage stands edge-on at the frame's left border.
shaping fan(int strips, int stages) {
    return [=](int stage, float x, float) {
        double const angle = pi / 2 * double(stage) / double(stages - 1);
        float const w = width / float(strips);
        float const k = (x + width / 2) / w;
        // Within its strip a point lies on the straight line between the strip's edges.
        float const low = std::floor(std::min(k, float(strips) - 0.5f));
        float const f = k - low;
        auto edge = [&](float i) {
            bool const odd = int(i) % 2 == 1;
            return vec{-width / 2 + i * w * float(std::cos(angle)), 0.0f,
                       odd ? w * float(std::sin(angle)) : 0.0f};
        };
        vec const a = edge(low);
        vec const b = edge(low + 1);
        return vec{a.x + f * (b.x - a.x), 0.0f, a.z + f * (b.z - a.z)};
    };
}

// Wraps the picture round a ball of radius `radius` whose middle lies that far behind the
// picture's middle: stage by stage the picture bends round ever smaller ellipsoids, from the flat
// plane (an infinite one) to the ball, which it covers whole, the seam at the back.
shaping ball(float radius, int stages) {
    return [=](int stage, float x, float y) {
        if (stage == 0) {
            return vec{x, y, 0.0f};
        }
        float const s = float(stage) / float(stages - 1);
        // Longitude and latitude reach half and a quarter turn at the last stage; the radii
        // keep lengths near the middle as they are on the flat picture.
        float const lon = x * s * 2 * float(pi) / width;
        float const lat = y * s * float(pi) / (2 * height / 2);
        float const across =
            2 * width / 4 / (float(pi) * s) * (1 + s * (radius * float(pi) / 2 - 1));
        float const up = 2 * height / 2 / (float(pi) * s) * (1 + s * (radius * float(pi) / 3 - 1));
        return vec{across * std::sin(lon) * std::cos(lat), up * std::sin(lat),
                   across * (std::cos(lon) * std::cos(lat) - 1.0f)};
    };
}

// A wipe along x (or y, `vertical`) in `strips` strips, as many stages and one: at stage k the
// first k strips have shrunk to nothing against their far edges, so that between stages the
// edge of the picture moves straight on and the picture itself stays where it is.
mesh wipe(int strips, bool vertical) {
    mesh m(2, strips + 1);
    float const length = vertical ? height : width;
    for (int i = 0; i < strips; ++i) {
        // Along the wipe, from where it starts: the top edge for a vertical wipe.
        float const near = -length / 2 + length * float(i) / float(strips);
        float const far = -length / 2 + length * float(i + 1) / float(strips);
        shaping const shrink = [=](int stage, float x, float y) {
            float const edge = -length / 2 + length * float(stage) / float(strips);
            float const along = vertical ? -y : x;
            float const moved = along == near ? std::clamp(edge, near, far) : along;
            return vertical ? vec{x, -moved, 0.0f} : vec{moved, y, 0.0f};
        };
        if (vertical) {
            grid(m, 1, 1, -width / 2, width / 2, -far, -near, 0, 1, shrink);
        } else {
            grid(m, 1, 1, near, far, -height / 2, height / 2, 0, 1, shrink);
        }
    }
    return m;
}

// An iris: rings round the picture's middle out past its corners, as many stages as rings and
// one; at stage k the k inner rings have shrunk onto their outer circles, so that a round hole
// grows steadily while the picture stays where it is.
mesh iris(int rings, int segments) {
    mesh m(2, rings + 1);
    // The outer polygon just holds the frame's corners: the rings cover the frame at first and
    // the hole takes its corners last, at the very end.
    float const reach =
        std::sqrt(width * width + height * height) / 2 / float(std::cos(pi / segments)) * 1.001f;
    auto at = [](float r, double angle) {
        float const x = r * float(std::cos(angle));
        float const y = r * float(std::sin(angle));
        return gridpoint{x, y, (x + width / 2) / width, (y + height / 2) / height};
    };
    double const step = 2 * pi / segments;
    for (int k = 0; k < rings; ++k) {
        float const inner = reach * float(k) / float(rings);
        float const outer = reach * float(k + 1) / float(rings);
        auto holeat = [=](int stage) {
            return std::clamp(reach * float(stage) / float(rings), inner, outer);
        };
        long const base = m.newplaces(2L * segments);
        for (int j = 0; j < segments; ++j) {
            double const a0 = step * j;
            double const a1 = step * (j + 1);
            int const next = (j + 1) % segments;
            if (k == 0) {
                // The middle: a fan whose tip moves out along the middle of its segment onto
                // the chord between its outer corners.
                double const middle = (a0 + a1) / 2;
                float const chord = float(std::cos(step / 2));
                shaping const open = [=](int stage, float x, float y) {
                    if (x != 0.0f || y != 0.0f) {
                        return vec{x, y, 0.0f};
                    }
                    gridpoint const tip = at(holeat(stage) * chord, middle);
                    return vec{tip.x, tip.y, 0.0f};
                };
                m.triangle({at(0.0f, middle), at(outer, a1), at(outer, a0)},
                           {-1, base + segments + next, base + segments + j}, 0, 1, open);
                continue;
            }
            shaping const shrink = [=](int stage, float x, float y) {
                float const r = std::sqrt(x * x + y * y);
                if (r > (inner + outer) / 2) {
                    return vec{x, y, 0.0f};
                }
                return vec{x / r * holeat(stage), y / r * holeat(stage), 0.0f};
            };
            m.quad({at(inner, a0), at(inner, a1), at(outer, a1), at(outer, a0)},
                   {base + j, base + next, base + segments + next, base + segments + j}, 0, 1,
                   shrink);
        }
    }
    return m;
}

// The lids of a six-sided drum whose sides, 4 wide and 3 high, stand `apothem` from its axis
// (y): a hexagon at the top facing up and one at the bottom facing down.
mesh lids(float apothem) {
    mesh m(1);
    float const corner = apothem / float(std::cos(pi / 6));
    auto at = [&](int k) {
        double const angle = pi / 6 + pi / 3 * k;
        return gridpoint{corner * float(std::sin(angle)), corner * float(std::cos(angle)), 0, 0};
    };
    gridpoint const middle{0, 0, 0, 0};
    for (float const level : {height / 2, -height / 2}) {
        shaping const onlid = [level](int, float a, float b) { return vec{a, level, b}; };
        for (int k = 0; k < 6; ++k) {
            // Taken with the angle growing, the corners face down.
            if (level > 0) {
                m.triangle({middle, at(k + 1), at(k)}, {-1, -1, -1}, 0, 0, onlid);
            } else {
                m.triangle({middle, at(k), at(k + 1)}, {-1, -1, -1}, 0, 0, onlid);
            }
        }
    }
    return m;
}

shaping withy(shaping const& s) {
    return [s](int stage, float x, float y) {
        vec p = s(stage, x, y);
        p.y = y;
        return p;
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makemeshes FOLDER\n");
        return 2;
    }
    std::filesystem::path const folder(argv[1]);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::map<std::string, mesh> meshes;

    meshes.emplace("card", card(-2, 2, -1.5f, 1.5f, true, false));
    meshes.emplace("cardflip", card(-2, 2, -1.5f, 1.5f, false, false));
    meshes.emplace("leafleft", card(-2, 0, -1.5f, 1.5f, true, false));
    meshes.emplace("leafright", card(0, 2, -1.5f, 1.5f, true, false));
    meshes.emplace("boxturn", box(width, false));
    meshes.emplace("boxroll", box(height, true));

    mesh lit(1);
    grid(lit, 32, 24, -2, 2, -1.5f, 1.5f, 0, 0, flat);
    meshes.emplace("grid", lit);
    mesh fine(1);
    grid(fine, 40, 30, -2, 2, -1.5f, 1.5f, 0, 0, flat);
    meshes.emplace("finegrid", fine);

    int const curlstages = 18;
    mesh page(2, curlstages);
    grid(page, 24, 18, -2, 2, -1.5f, 1.5f, 0, 1,
         curl(1.0f, -0.55f, 0.3f, 0.45f, curlstages, false));
    meshes.emplace("pagecurl", page);

    mesh scroll(2, curlstages);
    grid(scroll, 2, 32, -2, 2, -1.5f, 1.5f, 0, 1, curl(0.0f, -1.0f, 0.3f, 0.3f, curlstages, true));
    meshes.emplace("scroll", scroll);

    meshes.emplace("lids", lids(width / 2 / float(std::tan(pi / 6))));
    meshes.emplace("wipe", wipe(32, false));
    meshes.emplace("wipedown", wipe(24, true));
    meshes.emplace("iris", iris(10, 32));

    int const fanstages = 12;
    int const strips = 6;
    mesh folded(2, fanstages);
    grid(folded, strips, 1, -2, 2, -1.5f, 1.5f, 0, 1, withy(fan(strips, fanstages)));
    meshes.emplace("fan", folded);

    int const ballstages = 10;
    mesh sphere(2, ballstages);
    grid(sphere, 24, 18, -2, 2, -1.5f, 1.5f, 0, 1, ball(1.0f, ballstages));
    meshes.emplace("ball", sphere);

    // Tiles of a 6 x 4 grid, each centred on its own middle so that it turns about it.
    for (int c = 0; c < 6; ++c) {
        for (int r = 0; r < 4; ++r) {
            float const x0 = -2 + float(c) * width / 6;
            float const y0 = -1.5f + float(r) * height / 4;
            meshes.emplace("tile" + std::to_string(c) + std::to_string(r),
                           card(x0, x0 + width / 6, y0, y0 + height / 4, true, true));
        }
    }

    bool ok = true;
    for (auto const& [name, m] : meshes) {
        ok = m.write(folder / (name + ".json")) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "makemeshes: cannot write into %s\n", folder.string().c_str());
    }
    return ok ? 0 : 1;
}
