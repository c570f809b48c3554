#pragma shader_stage(vertex)
// Solid colours: paths carry their coverage across a stroke (s, slope); a shape drawn as one
// quad has a negative slope and s naming its record in the frame's paint buffer, whose first
// two rows take device pixels to the shape's own frame (centred, in device pixels).
in vec2 a_position;
in vec2 a_texcoord0;
in vec4 a_color0;     // straight alpha
in vec2 a_texcoord1;  // s, slope
uniform vec4 u_vgViewSize;
layout(std430, binding = 1) readonly buffer Paints { vec4 paints[]; };
out vec4 v_color;
out vec2 v_coverage;
out vec2 v_local;
flat out vec4 v_shape;  // half extent, stroke half width (0: fill), kind (negative: a path)
flat out vec4 v_radii;  // corners: top left, top right, bottom right, bottom left
void main() {
  v_color = a_color0;
  v_coverage = a_texcoord1;
  v_local = vec2(0.0);
  v_shape = vec4(0.0, 0.0, 0.0, -1.0);
  v_radii = vec4(0.0);
  if (a_texcoord1.y < 0.0) {
    int i = int(a_texcoord1.x + 0.5) * 5;
    vec3 p = vec3(a_position, 1.0);
    v_local = vec2(dot(paints[i].xyz, p), dot(paints[i + 1].xyz, p));
    v_shape = paints[i + 2];
    v_radii = paints[i + 3];
  }
  gl_Position = vec4(a_position.x / u_vgViewSize.x * 2.0 - 1.0,
                     1.0 - a_position.y / u_vgViewSize.y * 2.0, 0.0, 1.0);
}
