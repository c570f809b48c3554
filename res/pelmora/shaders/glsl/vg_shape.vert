#pragma shader_stage(vertex)
// Solid shapes drawn as one quad each: s names the shape's record in the frame's paint buffer,
// whose first two rows take device pixels to the shape's own frame (centred, in device pixels).
in vec2 a_position;
in vec2 a_texcoord0;
in vec4 a_color0;     // straight alpha
in vec2 a_texcoord1;  // record, -1
uniform vec4 u_vgViewSize;
layout(std430, binding = 1) readonly buffer Paints { vec4 paints[]; };
out vec4 v_color;
out vec2 v_local;
flat out vec4 v_shape;  // half extent, stroke half width (0: fill), kind
flat out vec4 v_radii;  // corners: top left, top right, bottom right, bottom left
void main() {
  v_color = a_color0;
  int i = int(a_texcoord1.x + 0.5) * 5;
  vec3 p = vec3(a_position, 1.0);
  v_local = vec2(dot(paints[i].xyz, p), dot(paints[i + 1].xyz, p));
  v_shape = paints[i + 2];
  v_radii = paints[i + 3];
  gl_Position = vec4(a_position.x / u_vgViewSize.x * 2.0 - 1.0,
                     1.0 - a_position.y / u_vgViewSize.y * 2.0, 0.0, 1.0);
}
