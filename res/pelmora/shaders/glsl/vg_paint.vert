#pragma shader_stage(vertex)
// Vector graphics with a paint: the vertex's first texture coordinate names its paint in the
// frame's paint buffer. Paint space is affine in device space, so it is computed here and
// interpolated; the rest of the paint is flat.
in vec2 a_position;
in vec2 a_texcoord0;  // x: paint index
in vec4 a_color0;     // straight alpha; only its alpha (the fringe) is used
in vec2 a_texcoord1;  // coverage across a stroke: s, slope; a negative slope: s names a shape
uniform vec4 u_vgViewSize;
// Per paint: two rows of device -> paint space (type in the first row's w: 0 linear,
// 1 radial, 2 box, 3 image, 4 linear through stops), inner colour (the tint of images), outer
// colour, extent (type 4: the number of stops, which follow the paint, one vec4 each).
layout(std430, binding = 1) readonly buffer Paints { vec4 paints[]; };
out vec2 v_paint_pos;
out vec2 v_coverage;
out float v_alpha;
flat out vec4 v_inner;  // premultiplied
flat out vec4 v_outer;  // premultiplied
flat out vec4 v_extent;
flat out int v_type;
flat out int v_stops;   // type 4: where its stops begin in the paint buffer
out vec2 v_local;       // a shape drawn as one quad: in its own frame
flat out vec4 v_shape;  // half extent, stroke half width, kind (negative: a path)
flat out vec4 v_radii;
void main() {
  int i = int(a_texcoord0.x + 0.5) * 5;
  vec4 row0 = paints[i], row1 = paints[i + 1];
  vec3 p = vec3(a_position, 1.0);
  v_paint_pos = vec2(dot(row0.xyz, p), dot(row1.xyz, p));
  v_coverage = a_texcoord1;
  v_alpha = a_color0.a;
  vec4 inner = paints[i + 2], outer = paints[i + 3];
  v_inner = vec4(inner.rgb * inner.a, inner.a);
  v_outer = vec4(outer.rgb * outer.a, outer.a);
  v_extent = paints[i + 4];
  v_type = int(row0.w + 0.5);
  v_stops = i + 5;
  v_local = vec2(0.0);
  v_shape = vec4(0.0, 0.0, 0.0, -1.0);
  v_radii = vec4(0.0);
  if (a_texcoord1.y < 0.0) {
    int s = int(a_texcoord1.x + 0.5) * 5;
    v_local = vec2(dot(paints[s].xyz, p), dot(paints[s + 1].xyz, p));
    v_shape = paints[s + 2];
    v_radii = paints[s + 3];
  }
  gl_Position = vec4(a_position.x / u_vgViewSize.x * 2.0 - 1.0,
                     1.0 - a_position.y / u_vgViewSize.y * 2.0, 0.0, 1.0);
}
