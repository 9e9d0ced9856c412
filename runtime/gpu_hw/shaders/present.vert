#version 450
// The presentation pass's full-screen triangle: vertices (-1, 1), (3, 1), (-1, -3); no
// vertex input, no uniforms.

void main() {
    vec2 corner = vec2(gl_VertexIndex == 1 ? 3.0 : -1.0, gl_VertexIndex == 2 ? -3.0 : 1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
