#pragma shader_stage(vertex)
// Solid colours of paths: they carry their coverage across a stroke or fringe (s, slope).
in vec2 a_position;
in vec2 a_texcoord0;
in vec4 a_color0;     // straight alpha
in vec2 a_texcoord1;  // s, slope
uniform vec4 u_vgViewSize;
out vec4 v_color;
out vec2 v_coverage;
void main() {
  v_color = a_color0;
  v_coverage = a_texcoord1;
  gl_Position = vec4(a_position.x / u_vgViewSize.x * 2.0 - 1.0,
                     1.0 - a_position.y / u_vgViewSize.y * 2.0, 0.0, 1.0);
}
