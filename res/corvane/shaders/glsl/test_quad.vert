#version 450 core
// Quad corners in clip space; texture coordinate (0,0) is the top-left corner.
in vec2 a_position;
in vec2 a_texcoord0;
out vec2 v_texcoord0;
uniform mat4 u_modelViewProj;

void main() {
  v_texcoord0 = a_texcoord0;
  gl_Position = u_modelViewProj * vec4(a_position, 0.0, 1.0);
}
