// The develop process: camera RGB to screen (docs/develop-pipeline.md, "Main pass").
// A specialised program (PROCESS_FEATURES defined) leaves out the stages this render does not
// use: HAVE_* are 0 for those, INPUT_LAYOUT and NEUTRAL_ROWS are the render's. It computes what
// the general program computes; the general one keeps every stage and decides by uniforms.
#ifndef PROCESS_FEATURES
#define HAVE_LOD_MIX 1
#define HAVE_TCA 1
#define HAVE_DISTORTION 1
#define HAVE_VIGNETTING 1
#define HAVE_MASKS 1
#define HAVE_HLREC 1
#define HAVE_HLREC_MAP 1
#define HAVE_DENOISE 1
#define HAVE_SHARPEN 1
#define HAVE_GRID 1
#define HAVE_HF_DENOISE 1
#define HAVE_HISTEQ 1
#define HAVE_CONTRAST 1
#define HAVE_TONE_LOG 1
#define HAVE_WHEELS 1
#define HAVE_COLOR 1
#endif
in vec2 v_texcoord0;
in vec2 v_viewpos;
out vec4 o_color;

uniform vec4 u_debug_bits;
uniform vec4 u_crop;
uniform vec4 u_crop_info;
uniform vec4 u_input_metadata;
uniform vec4 u_lenscorr[4];
uniform vec4 u_exposure_EV;
uniform vec4 u_LMS_gains;
uniform vec4 u_whitepoint_xy_src_dst;
uniform vec4 u_LMS_grad_shadows;
uniform vec4 u_LMS_grad_midtones;
uniform vec4 u_LMS_grad_highlights;
uniform mat3 u_XYZ_to_LMS;
uniform mat3 u_LMS_to_XYZ;
uniform mat3 u_XYZ_to_amcRGB;
uniform mat3 u_amcRGB_to_XYZ;
uniform mat3 u_XYZ_to_screen;
uniform vec4 u_RAW_lum_coef;
uniform vec4 u_RAW_wb_coef;
uniform mat3 u_source_to_XYZ;
uniform mat3 u_XYZ_to_source;
uniform mat3 u_color_effect;
uniform vec4 u_contrast;
uniform vec4 u_bezier;
uniform vec4 u_effects_0;
uniform vec4 u_effect_strengths_0;
uniform vec4 u_sharpening;
uniform vec4 u_sharpen_texture_rect;
uniform vec4 u_denoise_texture_rect;
uniform vec4 u_bilateral_grid_sample_correction_factor;
uniform vec4 u_hf;
uniform vec4 u_hlrec_params;
uniform vec4 u_hlrec_color;

uniform sampler2D s_input_texture_0;
uniform sampler2D s_input_texture_1;
uniform sampler2D s_input_texture_blur_sharpen;
uniform sampler2D s_input_texture_blur_denoise;
uniform sampler2D s_curves;
uniform sampler2D s_highlight_ratios;
uniform sampler3D s_bilateral_grid_blurred;
uniform sampler3D s_bilateral_grid_cumsum;
uniform sampler2D s_pdt_0;
uniform sampler2D s_pdt_1;
uniform sampler2D s_pdt_2;

const float LOG_MIN = -9.704;
const vec3 D65 = vec3(0.95047, 1.0, 1.08883);
const vec3 SRGB_LUMA = vec3(0.2126, 0.7152, 0.0722);

bool debug_bit(int bit) { return (int(u_debug_bits.x + 0.5) & (1 << bit)) != 0; }

vec3 decode(vec4 t) {
#ifdef INPUT_LAYOUT
  const int layout_code = INPUT_LAYOUT;
#else
  int layout_code = int(u_input_metadata.x + 0.5);
#endif
  if (layout_code == 0) return t.rgb;
  float co, cg, y, c1, c2, m;
  if (layout_code == 1) {
    co = t.r * 255.0; cg = t.g * 255.0; y = (t.b * 255.0 + t.a * 65280.0) / 65535.0;
    c1 = 254.99899; c2 = 63.749748; m = 127.99950;
  } else {
    co = t.r * 1023.0; cg = t.g * 1023.0; y = (t.b * 1023.0 + t.a * 3072.0) / 4094.999;
    c1 = 1022.999; c2 = 255.74976; m = 511.99951;
  }
  float d = (cg - m) / c1 * 2.0 * y, e = (co - m) / c2 * 2.0 * y;
  return max(vec3(y - d + 0.5 * e, y + d, y - d - 0.5 * e), vec3(0.0));
}

// Both levels of detail at one point, mixed, before the expansion factor.
vec3 source_at(vec2 uv) {
  vec3 a = decode(texture(s_input_texture_0, uv));
#if HAVE_LOD_MIX
  vec3 b = decode(texture(s_input_texture_1, uv));
  return mix(a, b, u_input_metadata.y);
#else
  return a;
#endif
}

// Row `row` of the curve texture at x in [0, 1], interpolated here (exact for linear rows).
float curve(int row, float x, bool wrap) {
  float f = (wrap ? fract(x) : clamp(x, 0.0, 1.0)) * 255.0;
  int i0 = int(floor(f));
  float t = f - float(i0);
  int i1 = wrap ? (i0 + 1) % 256 : min(i0 + 1, 255);
  i0 = wrap ? i0 % 256 : min(i0, 255);
  return mix(texelFetch(s_curves, ivec2(i0, row), 0).r, texelFetch(s_curves, ivec2(i1, row), 0).r, t);
}

// Texel (0, 6) of the curve texture holds a bit per neutral row; those steps are skipped.
#ifdef NEUTRAL_ROWS
const int g_neutral_rows = NEUTRAL_ROWS;
#else
int g_neutral_rows = 0;
#endif
bool row_neutral(int row) { return (g_neutral_rows & (1 << row)) != 0; }

float srgb_encode(float x) {
  return x <= 0.0031308 ? 12.92 * x : 1.055 * pow(x, 1.0 / 2.4) - 0.055;
}
float srgb_decode(float x) {
  return x <= 0.04045 ? x / 12.92 : pow((x + 0.055) / 1.055, 2.4);
}

// The smooth 0..1 weight of a value reaching the clip level.
float clip_weight(float v, float t, float smoothness) {
  float start = t * (1.0 - 0.05 * smoothness);
  return start < t ? smoothstep(start, t, v) : step(t, v);
}

vec3 recover_highlights(vec3 cam, vec2 uv) {
  float t = u_hlrec_params.x;
  vec3 clipped = vec3(clip_weight(cam.r, t, u_hlrec_params.y), clip_weight(cam.g, t, u_hlrec_params.y),
                      clip_weight(cam.b, t, u_hlrec_params.y));
  if (max(clipped.r, max(clipped.g, clipped.b)) <= 0.0) return cam;
  // Log ratios ln r - ln g and ln b - ln g: the reference colour, then the map where it knows.
  vec2 ref = u_hlrec_color.zw;
#if HAVE_HLREC_MAP
  vec2 lr = ref;
  vec4 map = texture(s_highlight_ratios, uv);
  bool have_map = map.a < 1.0 && !isnan(map.r) && !isnan(map.g) && !isnan(map.b);
  if (have_map) {
    vec2 measured = vec2(map.r, -map.g);
    // Segment-based: how far the map is trusted where its confidence is low.
    float w_map = 1.0 - (1.0 - clamp(map.a, 0.0, 1.0)) * (1.0 - clamp(u_hlrec_params.z, 0.0, 1.0));
    lr = mix(ref, measured, w_map);
  }
  vec3 ratio = exp(vec3(lr.x, 0.0, lr.y));  // channel / green
#else
  // Without a map the ratios are the reference colour's, which the CPU gives as well.
  vec3 ratio = vec3(u_hlrec_color.x, 1.0, u_hlrec_color.y);
#endif
  vec3 known = vec3(1.0) - clipped;
  float total = known.r + known.g + known.b;
  // Green as seen by the unclipped channels, or the largest channel when all are clipped.
  float green;
  if (total > 1e-3) {
    green = dot(known, cam / ratio) / total;
  } else {
    green = max(cam.g, max(cam.r / ratio.r, cam.b / ratio.b));
  }
  vec3 rebuilt = max(green * ratio, cam);
  return mix(cam, rebuilt, clipped * u_effect_strengths_0.x);
}

// The tone curve of u_bezier: toe, linear middle, soft shoulder below 1.
float tone_curve(float y) {
  float a = u_bezier.x, e = max(u_bezier.y, 1e-4), sigma = max(u_bezier.z, 1e-3);
  float width = clamp(u_bezier.w, 1e-4, 1.0);
  float k = 1.0 - width;
  if (y < e) return y * (a + (1.0 - a) * y / e);
  if (y <= k) return y;
  return k + width * tanh((y - k) * sigma / width) / sigma;
}

// The contrast curve (row 1) around the turning point, on lightness; returns a log gain of Y.
float contrast_log_gain(float log_y, float extra) {
  float ln_tp = 0.5 * u_contrast.z;  // ln of the turning point in lightness
  float v = exp(0.5 * log_y);
  if (v <= 0.0 || ln_tp >= 0.0) return 0.0;
  float p = log(0.5) / ln_tp;
  float vs = pow(v, p);
  float vs2 = vs <= 1.0 ? curve(1, vs, false) : curve(1, 1.0, false) + (vs - 1.0);
  float v2 = pow(max(vs2, 1e-6), 1.0 / p);
  float gain = 2.0 * (log(v2) - log(v));
  // A gradient's contrast delta steepens the log slope around the turning point.
  gain += extra * (log_y - 2.0 * ln_tp);
  return gain;
}

void main() {
#ifndef NEUTRAL_ROWS
  g_neutral_rows = int(texelFetch(s_curves, ivec2(0, 6), 0).r + 0.5);
#endif
  vec2 uv = v_texcoord0;
  float alpha = 1.0;

  // 1. Crop and lens corrections.
  vec2 half_size = 0.5 * (u_crop.zw - u_crop.xy);
  vec2 grow = (u_crop_info.y - 1.0) * abs(half_size);
  vec2 lo = min(u_crop.xy, u_crop.zw) - grow, hi = max(u_crop.xy, u_crop.zw) + grow;
  if (any(lessThan(v_viewpos, lo)) || any(greaterThan(v_viewpos, hi))) alpha = u_crop_info.x;

  vec2 size = max(u_input_metadata.zw, vec2(1.0));
  vec2 c = 0.5 * size;
  float half_diag = 0.5 * length(size);
  vec2 p = uv * size;
  float r = length(p - c) / half_diag;
#if HAVE_DISTORTION
  vec4 dist = u_lenscorr[0];
  float D = dist.x + r * (dist.y + r * (dist.z + r * (dist.w + r * u_lenscorr[1].x)));
  vec2 q = c + (p - c) * D;
  float rq = length(q - c) / half_diag;
  vec2 uv_q = q / size;
#else
  vec2 q = p;
  float rq = r;
  vec2 uv_q = uv;
#endif
  if (r > u_lenscorr[3].w) alpha = 0.0;
  vec3 src = source_at(uv_q);
#if HAVE_TCA
  vec4 tca = u_lenscorr[2];
  vec2 q_red = c + (q - c) * (tca.x + tca.y * rq + tca.z * rq * rq);
  vec2 q_blue = c + (q - c) * (tca.w + u_lenscorr[3].x * rq + u_lenscorr[3].y * rq * rq);
  bool tca_on = tca.x != 1.0 || tca.y != 0.0 || tca.z != 0.0 || tca.w != 1.0 || u_lenscorr[3].x != 0.0 ||
                u_lenscorr[3].y != 0.0;
  if (tca_on) {
    src.r = source_at(q_red / size).r;
    src.b = source_at(q_blue / size).b;
  }
#endif
#if HAVE_VIGNETTING
  float rq2 = rq * rq;
  float vignetting = 1.0 + rq2 * (u_lenscorr[1].y + rq2 * (u_lenscorr[1].z + rq2 * u_lenscorr[1].w));
  src /= max(vignetting, 1e-3);
#endif

  // 2. Gradient masks (the strength is 0 without gradients).
#if HAVE_MASKS
  float mask_strength = u_effect_strengths_0.z;
  vec4 m0 = mask_strength > 0.0 ? texture(s_pdt_0, uv_q) * mask_strength : vec4(0.0);
  vec4 m1 = mask_strength > 0.0 ? texture(s_pdt_1, uv_q) * mask_strength : vec4(0.0);
  vec4 m2 = mask_strength > 0.0 ? texture(s_pdt_2, uv_q) * mask_strength : vec4(0.0);
#else
  const float mask_strength = 0.0;
  const vec4 m0 = vec4(0.0), m1 = vec4(0.0), m2 = vec4(0.0);
#endif

  // 3. Highlight recovery, on the camera values as the sensor clipped them.
  vec3 cam = src * u_exposure_EV.w;
  if (debug_bit(1)) {
    o_color = vec4(step(vec3(0.95 * u_hlrec_params.x), cam), 1.0);
    return;
  }
  float t_clip = u_hlrec_params.x;
  float clipped = max(clip_weight(cam.r, t_clip, u_hlrec_params.y),
                      max(clip_weight(cam.g, t_clip, u_hlrec_params.y), clip_weight(cam.b, t_clip, u_hlrec_params.y)));
#if PROCESS_VERSION >= 2 && HAVE_HLREC
  if (clipped > 0.0 && !debug_bit(0)) cam = recover_highlights(cam, uv_q);
#endif

  // 4. Detail, in white-balanced camera RGB. The blurred chromaticity of clipped pixels is
  // wrong, so colour denoise leaves them to the recovery.
#if HAVE_DENOISE || HAVE_SHARPEN
  vec3 wb = max(u_RAW_wb_coef.rgb, vec3(1e-6));
  vec3 w = cam * wb;
#endif
#if HAVE_DENOISE
  float cd = clamp(u_sharpening.w + m2.y, 0.0, 1.0) * (1.0 - clipped);
  if (cd > 0.0) {
    vec4 k = texture(s_input_texture_blur_denoise, u_denoise_texture_rect.xy + uv_q * u_denoise_texture_rect.zw);
    vec3 chroma = k.rgb / max(k.r + k.g + k.b, 1e-6);
    w = mix(w, (w.r + w.g + w.b) * chroma, cd);
  }
#endif
#if HAVE_SHARPEN
  float amount = u_sharpening.y + m2.z;
  if (amount != 0.0) {
    float y_src = dot(u_RAW_lum_coef.rgb, src);
    float y_blur = texture(s_input_texture_blur_sharpen,
                           u_sharpen_texture_rect.xy + uv_q * u_sharpen_texture_rect.zw).r;
    w *= max(0.0, 1.0 + amount * (y_src - y_blur) / max(y_src, 1.0 / 65536.0));
  }
#endif
#if HAVE_DENOISE || HAVE_SHARPEN
  cam = w / wb;
#endif

  // 5. Camera RGB to adapted XYZ.
  vec3 xyz = u_source_to_XYZ * cam;
  float y_scene_raw = max(dot(u_RAW_lum_coef.rgb, cam), exp(LOG_MIN));
  xyz *= u_exposure_EV.x;
  vec3 lms = u_XYZ_to_LMS * xyz;
  lms *= u_LMS_gains.xyz;
  if (mask_strength > 0.0) {
    lms *= exp2(m0.x) * vec3(exp(0.2 * m0.z), exp(-0.2 * m0.w), exp(-0.2 * m0.z));
  }
  xyz = u_LMS_to_XYZ * lms;

  // 6. Tone, on luminance only.
  float Y = max(xyz.y, 0.0);
#if HAVE_TONE_LOG
  if (Y > 0.0) {
    float l_raw = log(y_scene_raw);
    float log_shift = log(Y) - l_raw;  // exposure and white balance move the base with the pixel
    float b_raw = l_raw;
    vec3 grid = vec3(uv_q * u_bilateral_grid_sample_correction_factor.xy, clamp(l_raw / -LOG_MIN + 1.0, 0.0, 1.0));
#if PROCESS_VERSION >= 3 && HAVE_GRID
    vec2 cell = texture(s_bilateral_grid_blurred, grid).rg;
    if (cell.g > 0.0) b_raw = cell.r / cell.g;
#endif
    float d = l_raw - b_raw;
    float b = b_raw + log_shift;
    d *= 1.0 + u_hf.x + m1.w;
#if HAVE_HF_DENOISE
    if (u_hf.y > 0.0 || mask_strength > 0.0) d *= 1.0 - clamp(u_hf.y + m2.x, 0.0, 1.0) * exp(-(d / 0.05) * (d / 0.05));
#endif
    float pivot = u_exposure_EV.z * u_exposure_EV.y;
    if (!row_neutral(2)) b += curve(2, (b - pivot + 5.0) / 10.0, false);
#if PROCESS_VERSION >= 3 && HAVE_HISTEQ
    if (u_hf.z > 0.0) {
      float top = texture(s_bilateral_grid_cumsum, vec3(grid.xy, 1.0)).r;
      if (top > 0.5) {
        float F = texture(s_bilateral_grid_cumsum, grid).r;
        b = mix(b, u_exposure_EV.y + 4.0 * (F - 0.5), 0.5 * u_hf.z);
      }
    }
#endif
    float l = b + d;
#if HAVE_CONTRAST
    if (u_contrast.w > 0.0 && (!row_neutral(1) || m1.x != 0.0)) {
      float locality = clamp(u_contrast.y + m1.y, 0.0, 1.0);
      float g_pixel = contrast_log_gain(l, m1.x);
      float g_base = contrast_log_gain(b, m1.x);
      l += u_contrast.w * mix(g_pixel, g_base, locality);
    }
#endif
    float Yt = exp(l) / max(u_effects_0.z, 1e-3);
    Yt = tone_curve(Yt);
    if (!row_neutral(0)) Yt = srgb_decode(clamp(curve(0, srgb_encode(clamp(Yt, 0.0, 1.0)), false), 0.0, 1.0));
    xyz *= Yt / Y;
    Y = Yt;
  }
#else
  // Every log-domain step is neutral here: exp(log(Y)) is Y.
  if (Y > 0.0) {
    float Yt = tone_curve(Y / max(u_effects_0.z, 1e-3));
    if (!row_neutral(0)) Yt = srgb_decode(clamp(curve(0, srgb_encode(clamp(Yt, 0.0, 1.0)), false), 0.0, 1.0));
    xyz *= Yt / Y;
    Y = Yt;
  }
#endif

  // 7. Style colour.
#if HAVE_WHEELS
  float v = sqrt(clamp(Y, 0.0, 1.0));
  vec3 wheel = (1.0 - v) * (1.0 - v) * u_LMS_grad_shadows.xyz + 2.0 * v * (1.0 - v) * u_LMS_grad_midtones.xyz +
               v * v * u_LMS_grad_highlights.xyz;
  xyz = u_LMS_to_XYZ * ((u_XYZ_to_LMS * xyz) * wheel);
#endif
#if HAVE_COLOR
  vec3 a_w = u_XYZ_to_amcRGB * D65;
  vec3 cn = (u_XYZ_to_amcRGB * xyz) / a_w;
  float gray = Y;
  cn = vec3(gray) + (u_effects_0.x + m0.y) * (cn - vec3(gray));
  float style = u_effects_0.y;
  if (style > 0.0 && !(row_neutral(3) && row_neutral(4) && row_neutral(5))) {
    vec2 opp = vec2(cn.r - cn.g, (cn.r + cn.g - 2.0 * cn.b) / sqrt(3.0));
    float chroma = length(opp);
    if (chroma > 1e-6) {
      float hue = fract(atan(opp.y, opp.x) / 6.28318530718 + 1.0);
      float hue2 = hue + style * curve(3, hue, true);
      float chroma2 = chroma * mix(1.0, curve(4, hue, true), style);
      float lum = mix(1.0, curve(5, hue, true), style * min(1.0, 4.0 * chroma / max(gray, 1e-6)));
      float a = hue2 * 6.28318530718;
      opp = chroma2 * vec2(cos(a), sin(a));
      // Back from the opponent pair, keeping the sum of the three channels.
      float s = cn.r + cn.g + cn.b;
      float bch = (s - sqrt(3.0) * opp.y) / 3.0;
      float rch = (s - bch + opp.x) / 2.0;
      float gch = s - bch - rch;
      cn = vec3(rch, gch, bch) * lum;
    }
  }
  cn = u_color_effect * cn;
  xyz = u_amcRGB_to_XYZ * (cn * a_w);
#endif

  // 8. Output: gamut by desaturation, then the one encoding.
  vec3 rgb = u_XYZ_to_screen * xyz;
  float ys = clamp(dot(SRGB_LUMA, rgb), 0.0, 1.0);
  float t = 1.0;
  for (int i = 0; i < 3; ++i) {
    float dc = rgb[i] - ys;
    if (rgb[i] > 1.0 && dc > 0.0) t = min(t, (1.0 - ys) / dc);
    if (rgb[i] < 0.0 && dc < 0.0) t = min(t, -ys / dc);
  }
  rgb = clamp(vec3(ys) + max(t, 0.0) * (rgb - vec3(ys)), 0.0, 1.0);
  o_color = vec4(srgb_encode(rgb.r), srgb_encode(rgb.g), srgb_encode(rgb.b), alpha);
}
