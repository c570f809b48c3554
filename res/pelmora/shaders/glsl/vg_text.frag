#pragma shader_stage(fragment)
// Text: colour x glyph coverage, premultiplied out. Glyph quads sit on whole pixels, one
// texel to a pixel, so texels are fetched directly.
in vec2 v_texcoord;
in vec4 v_color;
uniform sampler2D s_atlas;
out vec4 o_color;
void main() {
  float a = v_color.a * texelFetch(s_atlas, ivec2(v_texcoord), 0).r;
  o_color = vec4(v_color.rgb * a, a);
}
