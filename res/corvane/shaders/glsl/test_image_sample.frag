#version 450 core
// Adds one to what a compute pass left in the texture.
in vec2 v_texcoord0;
out vec4 o_color;
uniform sampler2D s_tex;

void main() { o_color = texture(s_tex, v_texcoord0) + vec4(0.0, 0.0, 1.0, 0.0); }
