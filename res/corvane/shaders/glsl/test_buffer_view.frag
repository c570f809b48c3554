#version 450 core
// Shows a storage buffer's first four words: pixel x shows word x.
out vec4 o_color;
layout(std430, binding = 1) readonly buffer Counts { uint counts[]; };

void main() { o_color = vec4(float(counts[int(gl_FragCoord.x) % 4]), 0.0, 0.0, 1.0); }
