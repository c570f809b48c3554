#pragma shader_stage(vertex)
// Vector graphics: positions in device pixels (y down) of a view u_vgViewSize.xy large.
in vec2 a_position;
in vec2 a_texcoord0;  // glyph atlas texels
in vec4 a_color0;     // straight alpha
in vec2 a_texcoord1;  // coverage across a stroke: s, slope
uniform vec4 u_vgViewSize;
out vec2 v_texcoord;
out vec4 v_color;
out vec2 v_coverage;
void main() {
  v_texcoord = a_texcoord0;
  v_color = a_color0;
  v_coverage = a_texcoord1;
  gl_Position = vec4(a_position.x / u_vgViewSize.x * 2.0 - 1.0,
                     1.0 - a_position.y / u_vgViewSize.y * 2.0, 0.0, 1.0);
}
