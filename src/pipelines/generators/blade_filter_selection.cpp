// Generators of the learned denoiser's filter selection: per pixel the number of
// one filter of a bank, from the orientation, strength and coherence of a
// smoothed structure tensor, in a single-scale form and a multiscale family
// that blends in the gradient and brightness of a half-resolution guide.
//
// Every float expression is strict: the filter number is a bucket of a float
// feature, and the tiled denoiser must reproduce the whole-image result bit
// for bit, so no contraction or reassociation may differ between call sites.
#include <bit>
#include <cstdint>

#include "Halide.h"

namespace {

using namespace Halide;

const float kK1 = std::bit_cast<float>(0x37800080u);   // nearest to 1 / 65535
const float kK2 = std::bit_cast<float>(0x2F800100u);   // nearest to 1 / 65535²
const float kRho = std::bit_cast<float>(0x3EA2F983u);  // nearest to 1 / π

Expr sf(Expr e) { return strict_float(std::move(e)); }

// floor(q) as a bucket of `count`: at most count - 1, then at least 0; NaN gives 0.
Expr bucket(const Expr &q, const Expr &count) {
  // The simplifier turns a >= b into !(a < b), which NaN passes: test NaN first.
  Expr safe = sf(select(is_nan(q), 0.0f, select(q < cast<float>(count), select(q > -1.0f, q, 0.0f), cast<float>(count - 1))));
  return max(min(cast<int>(sf(floor(safe))), count - 1), 0);
}

// Orientation bucket of angle θ: round((θρ + 1) n) half to even, modulo n (0 when n is 0).
Expr orientation_bucket(const Expr &theta, const Expr &n) {
  Expr r = sf((theta * kRho + 1.0f) * cast<float>(n));
  Expr safe = sf(select(is_nan(r), 0.0f, r));
  return select(n == 0, 0, cast<int>(sf(round(safe))) % max(n, 1));
}

struct Features {
  Expr D, strength, coherence, theta;
};

// Eigen features of a smoothed tensor (a, b, c), in the written order.
Features features(const Expr &a, const Expr &b, const Expr &c) {
  Features f;
  f.D = sf(sqrt((a - c) * (a - c) + (b * b) * 4.0f));
  Expr l1 = sf(sqrt(((c + a) + f.D) * 0.5f));
  Expr l2 = sf(sqrt(((c + a) - f.D) * 0.5f));
  f.strength = sf(l1 - l2);
  f.coherence = sf((l1 - l2) / (l1 + l2));
  f.theta = sf(atan2((c - a) + f.D, b * 2.0f));
  return f;
}

// The 2 x 2 diagonal differences of `img` on the block with top-left (u, v).
Expr diag(const Func &img, int d, const Expr &u, const Expr &v, const Expr &c) {
  return d == 0 ? sf(img(u + 1, v, c) - img(u, v + 1, c)) : sf(img(u + 1, v + 1, c) - img(u, v, c));
}

void schedule_cpu_stage(Func f, Func out, const Var &at, const Var &x) {
  f.compute_at(out, at).vectorize(x, 8, TailStrategy::GuardWithIf);
}

void schedule_gpu_stage(Func f, const Var &x, const Var &y) {
  Var xo, yo, xi, yi;
  f.compute_root().gpu_tile(x, y, xo, yo, xi, yi, 16, 16, TailStrategy::GuardWithIf);
}

// The output in tiles of 64 x 32, rows of tiles in parallel; stages at the tile.
void schedule_output(const Target &target, Func out, const Var &x, const Var &y, const std::vector<Func> &stages) {
  Var xo{"xo"}, yo{"yo"}, xi{"xi"}, yi{"yi"};
  if (target.has_gpu_feature()) {
    out.gpu_tile(x, y, xo, yo, xi, yi, 32, 16, TailStrategy::GuardWithIf);
    for (Func f : stages) schedule_gpu_stage(f, f.args()[0], f.args()[1]);
  } else {
    out.split(y, yo, yi, 16, TailStrategy::GuardWithIf)
        .vectorize(x, 8, TailStrategy::GuardWithIf)
        .parallel(yo);
    for (Func f : stages) schedule_cpu_stage(f, out, yo, f.args()[0]);
  }
}

class FilterSelection : public Generator<FilterSelection> {
 public:
  Input<Buffer<uint16_t>> input{"input", 3};
  Input<Buffer<float>> tap_weights{"tap_weights", 1};
  Input<int> num_orientations{"num_orientations"};
  Input<int> num_strengths{"num_strengths"};
  Input<float> min_strength{"min_strength"};
  Input<float> max_strength{"max_strength"};
  Input<int> num_coherences{"num_coherences"};
  Input<float> min_coherence{"min_coherence"};
  Input<float> max_coherence{"max_coherence"};
  Output<Buffer<uint16_t>> filter_index{"filter_index", 2};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"};
    Expr xmin = input.dim(0).min(), xmax = input.dim(0).max();
    Expr ymin = input.dim(1).min(), ymax = input.dim(1).max();
    auto bx = [&](Expr u) { return clamp(u, xmin, xmax - 1); };
    auto by = [&](Expr v) { return clamp(v, ymin, ymax - 1); };
    auto px = [&](Expr u) { return clamp(u, xmin, xmax); };
    auto py = [&](Expr v) { return clamp(v, ymin, ymax); };
    Expr w0 = tap_weights(0), w1 = tap_weights(1);

    Func I{"I"};
    I(x, y, c) = cast<float>(input(x, y, c));

    // Gradient along the two diagonals, per channel: a two-tap blur of the differences.
    Func grad_blur0{"grad_blur0"}, grad_blur1{"grad_blur1"};
    grad_blur0(x, y, c) = Tuple(sf((w0 * diag(I, 0, bx(x - 1), by(y), c) + w1 * diag(I, 0, bx(x), by(y), c)) * kK1),
                                sf((w0 * diag(I, 1, bx(x - 1), by(y), c) + w1 * diag(I, 1, bx(x), by(y), c)) * kK1));
    grad_blur1(x, y, c) = Tuple(sf(w0 * grad_blur0(x, y - 1, c)[0] + w1 * grad_blur0(x, y, c)[0]),
                                sf(w0 * grad_blur0(x, y - 1, c)[1] + w1 * grad_blur0(x, y, c)[1]));

    // The tensor over the three channels, each normalised by its row brightness.
    Func reduced_structure_tensor{"reduced_structure_tensor"};
    {
      auto term = [&](int ch, int p, int q) {
        Expr S = sf(((((I(px(x - 2), y, ch) + I(px(x - 1), y, ch)) + I(x, y, ch)) + I(px(x + 1), y, ch)) +
                     I(px(x + 2), y, ch)));
        return sf((grad_blur1(x, y, ch)[p] * grad_blur1(x, y, ch)[q]) / ((S * S) * kK2));
      };
      auto entry = [&](int p, int q) { return sf((term(0, p, q) + term(1, p, q)) + term(2, p, q)); };
      reduced_structure_tensor(x, y) = Tuple(entry(0, 0), entry(0, 1), entry(1, 1));
    }

    // 0.1 0.4 1 0.4 0.1, positions clamped into the image.
    const float k01 = std::bit_cast<float>(0x3DCCCCCDu), k04 = std::bit_cast<float>(0x3ECCCCCDu);
    Func structure_tensor_smooth_pass0{"structure_tensor_smooth_pass0"};
    Func structure_tensor_smooth_pass1{"structure_tensor_smooth_pass1"};
    {
      auto T = [&](Expr u, int i) { return reduced_structure_tensor(u, y)[i]; };
      auto pass0 = [&](int i) {
        return sf(k01 * T(px(x + 2), i) + (k04 * T(px(x + 1), i) + (T(x, i) + k01 * (T(px(x - 2), i) + 4.0f * T(px(x - 1), i)))));
      };
      structure_tensor_smooth_pass0(x, y) = Tuple(pass0(0), pass0(1), pass0(2));
      auto P = [&](Expr v, int i) { return structure_tensor_smooth_pass0(x, v)[i]; };
      auto pass1 = [&](int i) {
        return sf(k01 * P(py(y + 2), i) + (k04 * P(py(y + 1), i) + (P(y, i) + k01 * (P(py(y - 2), i) + 4.0f * P(py(y - 1), i)))));
      };
      structure_tensor_smooth_pass1(x, y) = Tuple(pass1(0), pass1(1), pass1(2));
    }

    Expr a = structure_tensor_smooth_pass1(x, y)[0], b = structure_tensor_smooth_pass1(x, y)[1],
         cc = structure_tensor_smooth_pass1(x, y)[2];
    Features f = features(a, b, cc);
    Expr s = bucket(sf(((f.strength - min_strength) / (max_strength - min_strength)) * cast<float>(num_strengths)),
                    num_strengths);
    Expr k = bucket(sf(((f.coherence - min_coherence) / (max_coherence - min_coherence)) * cast<float>(num_coherences)),
                    num_coherences);
    Expr o = orientation_bucket(f.theta, num_orientations);
    filter_index(x, y) = cast<uint16_t>((o * num_strengths + s) * num_coherences + k);

    input.dim(0).set_stride(1);
    input.dim(2).set_bounds(0, 3);
    tap_weights.dim(0).set_bounds(0, 2).set_stride(1);
    filter_index.dim(0).set_stride(1);

    schedule_output(get_target(), filter_index, x, y,
                    {structure_tensor_smooth_pass1, structure_tensor_smooth_pass0, reduced_structure_tensor});
    if (get_target().has_gpu_feature()) {
      Var xo, yo, xi, yi;
      grad_blur1.compute_root().gpu_tile(x, y, xo, yo, xi, yi, 16, 16, TailStrategy::GuardWithIf);
    } else {
      grad_blur1.compute_at(filter_index, Var("yo")).vectorize(x, 8, TailStrategy::GuardWithIf);
      grad_blur0.compute_at(filter_index, Var("yo")).vectorize(x, 8, TailStrategy::GuardWithIf);
    }
  }
};

// The multiscale family. The flags name the member; every member takes all
// seventeen arguments and ignores those of the options it lacks.
class MultiscaleFilterSelection : public Generator<MultiscaleFilterSelection> {
 public:
  GeneratorParam<bool> quadruple{"quadruple", false};
  GeneratorParam<bool> snr_buckets{"snr_buckets", false};
  GeneratorParam<bool> soe_buckets{"soe_buckets", false};

  Input<Buffer<uint16_t>> input{"input", 3};
  Input<Buffer<uint16_t>> guide{"guide", 3};
  Input<Buffer<float>> tap_weights{"tap_weights", 1};
  Input<int> num_orientations{"num_orientations"};
  Input<int> num_strengths{"num_strengths"};
  Input<float> min_strength{"min_strength"};
  Input<float> max_strength{"max_strength"};
  Input<int> num_coherences{"num_coherences"};
  Input<float> min_coherence{"min_coherence"};
  Input<float> max_coherence{"max_coherence"};
  Input<int> num_snrs{"num_snrs"};
  Input<float> min_snr{"min_snr"};
  Input<float> max_snr{"max_snr"};
  Input<int> num_soes{"num_soes"};
  Input<float> max_soe{"max_soe"};
  Input<float> noise_amplitude{"noise_amplitude"};
  Output<Buffer<uint16_t>> filter_index{"filter_index", 2};

  void generate() {
    Var x{"x"}, y{"y"}, c{"c"}, u{"u"}, v{"v"};
    Expr xmin = input.dim(0).min(), xmax = input.dim(0).max();
    Expr ymin = input.dim(1).min(), ymax = input.dim(1).max();
    Expr gxmin = guide.dim(0).min(), gxmax = guide.dim(0).max();
    Expr gymin = guide.dim(1).min(), gymax = guide.dim(1).max();
    auto bx = [&](Expr e) { return clamp(e, xmin, xmax - 1); };
    auto by = [&](Expr e) { return clamp(e, ymin, ymax - 1); };
    auto gbx = [&](Expr e) { return clamp(e, gxmin, gxmax - 1); };
    auto gby = [&](Expr e) { return clamp(e, gymin, gymax - 1); };
    auto gpx = [&](Expr e) { return clamp(e, gxmin, gxmax); };
    auto gpy = [&](Expr e) { return clamp(e, gymin, gymax); };
    Expr w0 = tap_weights(0), w1 = tap_weights(1);

    Func I{"I"}, G{"G"};
    I(x, y, c) = cast<float>(input(x, y, c));
    G(u, v, c) = cast<float>(guide(u, v, c));

    // Input gradient: the two-tap blur of the diagonal differences.
    Func input_grad_blur0{"input_grad_blur0"}, input_grad_blur1{"input_grad_blur1"};
    input_grad_blur0(x, y, c) =
        Tuple(sf((w0 * diag(I, 0, bx(x - 1), by(y), c) + w1 * diag(I, 0, bx(x), by(y), c)) * kK1),
              sf((w0 * diag(I, 1, bx(x - 1), by(y), c) + w1 * diag(I, 1, bx(x), by(y), c)) * kK1));
    input_grad_blur1(x, y, c) = Tuple(sf(w0 * input_grad_blur0(x, y - 1, c)[0] + w1 * input_grad_blur0(x, y, c)[0]),
                                      sf(w0 * input_grad_blur0(x, y - 1, c)[1] + w1 * input_grad_blur0(x, y, c)[1]));

    // Guide gradient: the same with both weights 1.
    Func guide_grad_blur0{"guide_grad_blur0"}, guide_grad_blur1{"guide_grad_blur1"};
    guide_grad_blur0(u, v, c) = Tuple(sf((diag(G, 0, gbx(u - 1), gby(v), c) + diag(G, 0, gbx(u), gby(v), c)) * kK1),
                                      sf((diag(G, 1, gbx(u - 1), gby(v), c) + diag(G, 1, gbx(u), gby(v), c)) * kK1));
    guide_grad_blur1(u, v, c) = Tuple(sf(guide_grad_blur0(u, v - 1, c)[0] + guide_grad_blur0(u, v, c)[0]),
                                      sf(guide_grad_blur0(u, v - 1, c)[1] + guide_grad_blur0(u, v, c)[1]));

    // Guide brightness: a 5 x 5 box sum scaled to 0 .. 25.
    Func guide_blur0{"guide_blur0"}, guide_blur1{"guide_blur1"};
    guide_blur0(u, v, c) =
        sf(((((G(gpx(u - 2), v, c) + G(gpx(u - 1), v, c)) + G(u, v, c)) + G(gpx(u + 1), v, c)) + G(gpx(u + 2), v, c)) *
           kK1);
    guide_blur1(u, v, c) = sf(((((guide_blur0(u, gpy(v - 2), c) + guide_blur0(u, gpy(v - 1), c)) + guide_blur0(u, v, c)) +
                                guide_blur0(u, gpy(v + 1), c)) +
                               guide_blur0(u, gpy(v + 2), c)));

    // A noise level of 0, negative or NaN would make every ratio NaN: treat it
    // as a vanishing noise, where the level's own gradient decides.
    Expr noise = select(noise_amplitude > 1.0e-9f, noise_amplitude, 1.0e-9f);
    Expr t = sf(1.0f / (noise * 25.0f));

    // Per guide pixel: brightness shares s_c, their sum S, blend weights and the normaliser.
    Func grad_merge_alpha{"grad_merge_alpha"}, normalizer{"normalizer"};
    {
      Expr pu = gpx(u), pv = gpy(v);
      Expr B0 = guide_blur1(pu, pv, 0), B1 = guide_blur1(pu, pv, 1), B2 = guide_blur1(pu, pv, 2);
      Expr s0 = sf(B0 * t), s1 = sf(B1 * t), s2 = sf(B2 * t);
      Expr S = sf(((B0 + B1) + B2) * t);
      grad_merge_alpha(u, v) = Tuple(sf(s0 / (s0 + 1.0f)), sf(s1 / (s1 + 1.0f)), sf(s2 / (s2 + 1.0f)));
      normalizer(u, v) = Tuple(sf(max(B0, max(B1, B2))), s0, s1, s2, S);
    }

    Expr p = x >> 1, q = y >> 1;
    Func reduced_structure_tensor{"reduced_structure_tensor"};
    {
      Expr N = normalizer(p, q)[0], S = normalizer(p, q)[4];
      auto merged = [&](int ch, int d) {
        Expr alpha = grad_merge_alpha(p, q)[ch];
        return sf(guide_grad_blur1(p, q, ch)[d] * (1.0f - alpha) + input_grad_blur1(x, y, ch)[d] * alpha);
      };
      auto term = [&](int ch, int d0, int d1) {
        Expr m = sf((merged(ch, d0) * merged(ch, d1)) / (N * N));
        if (snr_buckets) m = sf((normalizer(p, q)[1 + ch] / S) * m);
        return m;
      };
      auto entry = [&](int d0, int d1) { return sf((term(0, d0, d1) + term(1, d0, d1)) + term(2, d0, d1)); };
      reduced_structure_tensor(x, y) = Tuple(entry(0, 0), entry(0, 1), entry(1, 1));
    }

    // 0.1 0.3 0.7 1 0.7 0.3 0.1, positions not clamped.
    const float kw[7] = {0.1f, 0.3f, 0.7f, 1.0f, 0.7f, 0.3f, 0.1f};
    Func structure_tensor_smooth_pass0{"structure_tensor_smooth_pass0"};
    Func structure_tensor_smooth_pass1{"structure_tensor_smooth_pass1"};
    {
      auto pass = [&](auto at, int i) {
        Expr sum = sf(kw[0] * at(-3, i));
        for (int k = 1; k < 7; ++k) sum = sf(sum + (k == 3 ? at(0, i) : kw[k] * at(k - 3, i)));
        return sum;
      };
      auto T = [&](int dx, int i) { return reduced_structure_tensor(x + dx, y)[i]; };
      structure_tensor_smooth_pass0(x, y) = Tuple(pass(T, 0), pass(T, 1), pass(T, 2));
      auto P = [&](int dy, int i) { return structure_tensor_smooth_pass0(x, y + dy)[i]; };
      structure_tensor_smooth_pass1(x, y) = Tuple(pass(P, 0), pass(P, 1), pass(P, 2));
    }

    auto tensor = [&](Expr xx, Expr yy, int i) { return structure_tensor_smooth_pass1(xx, yy)[i]; };
    Expr a = tensor(x, y, 0), b = tensor(x, y, 1), cc = tensor(x, y, 2);
    Features f = features(a, b, cc);

    Func feature_strength{"feature_strength"};
    feature_strength(x, y) = features(tensor(x, y, 0), tensor(x, y, 1), tensor(x, y, 2)).strength;

    Expr strength = soe_buckets ? Expr(feature_strength(x, y)) : f.strength;
    Expr s = bucket(sf(((strength - min_strength) / (max_strength - min_strength)) * cast<float>(num_strengths)),
                    num_strengths);
    Expr k = bucket(sf(((f.coherence - min_coherence) / (max_coherence - min_coherence)) * cast<float>(num_coherences)),
                    num_coherences);
    Expr o = orientation_bucket(f.theta, num_orientations);
    Expr n = (o * num_strengths + s) * num_coherences + k;
    if (quadruple) n = (n * 2 + (y & 1)) * 2 + (x & 1);
    if (snr_buckets) {
      Expr S = normalizer(p, q)[4];
      Expr snr = sf(((normalizer(p, q)[1] / S) * normalizer(p, q)[1] + (normalizer(p, q)[2] / S) * normalizer(p, q)[2]) +
                    (normalizer(p, q)[3] / S) * normalizer(p, q)[3]);
      // Geometric buckets from min_snr to max_snr: a quadrupled gain halves every pixel's SNR, so each
      // noise level shifts the buckets by the same amount instead of crowding into the first one.
      Expr e = bucket(sf((log(sf(snr / min_snr)) / log(sf(max_snr / min_snr))) * cast<float>(num_snrs)), num_snrs);
      n = n * num_snrs + e;
    }
    if (soe_buckets) {
      auto F = [&](Expr xx, Expr yy) { return feature_strength(xx, yy); };
      auto Q0 = [&](Expr xx, Expr yy) { return sf(F(xx + 1, yy) - F(xx, yy + 1)); };
      auto Q1 = [&](Expr xx, Expr yy) { return sf(F(xx + 1, yy + 1) - F(xx, yy)); };
      Expr E0 = sf(((Q0(x - 1, y - 1) + Q0(x, y - 1)) + Q0(x - 1, y)) + Q0(x, y));
      Expr E1 = sf(((Q1(x - 1, y - 1) + Q1(x, y - 1)) + Q1(x - 1, y)) + Q1(x, y));
      Expr soe = sf(((E0 * b) * 2.0f + E1) + (f.D + (cc - a)));
      Expr fb = bucket(sf(((soe + max_soe) / (max_soe * 2.0f)) * cast<float>(num_soes)), num_soes);
      n = n * num_soes + fb;
    }
    filter_index(x, y) = cast<uint16_t>(n);

    input.dim(0).set_stride(1);
    input.dim(2).set_bounds(0, 3);
    guide.dim(0).set_stride(1);
    guide.dim(2).set_bounds(0, 3);
    tap_weights.dim(0).set_bounds(0, 2).set_stride(1);
    filter_index.dim(0).set_stride(1);

    std::vector<Func> stages = {structure_tensor_smooth_pass1, structure_tensor_smooth_pass0, reduced_structure_tensor};
    if (soe_buckets) stages.insert(stages.begin(), feature_strength);
    schedule_output(get_target(), filter_index, x, y, stages);
    if (get_target().has_gpu_feature()) {
      Var xo, yo, xi, yi;
      for (Func g : {input_grad_blur1, guide_grad_blur1, guide_blur1})
        g.compute_root().gpu_tile(g.args()[0], g.args()[1], xo, yo, xi, yi, 16, 16, TailStrategy::GuardWithIf);
      for (Func g : {grad_merge_alpha, normalizer}) schedule_gpu_stage(g, u, v);
    } else {
      Var at("yo");
      for (Func g : {input_grad_blur1, input_grad_blur0}) schedule_cpu_stage(g, filter_index, at, x);
      for (Func g : {grad_merge_alpha, normalizer, guide_grad_blur1, guide_grad_blur0, guide_blur1, guide_blur0})
        schedule_cpu_stage(g, filter_index, at, u);
    }
  }
};

}  // namespace

HALIDE_REGISTER_GENERATOR(FilterSelection, blade_filter_selection)
HALIDE_REGISTER_GENERATOR(MultiscaleFilterSelection, blade_multiscale_filter_selection)
