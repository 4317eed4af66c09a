"""The engine's GL work and nothing else, in moderngl: the engine's unit shaders, 48 floats per
quad re-uploaded into fresh storage every frame, one indexed draw of all quads per pass, the
array texture and depth test the engine uses. STYLE "two-pass" draws the opaque pass and then
the blended pass, as the engine does for sprites with translucent texels; "one-pass" draws the
opaque pass alone, as the engine does for sprites opaque throughout."""
import os
import pathlib

os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
import moderngl  # noqa: E402
import numpy as np  # noqa: E402
import pygame  # noqa: E402

import scene  # noqa: E402

SHADERS = pathlib.Path(os.environ.get("OMRA_SOURCE_PATH") or pathlib.Path(__file__).resolve().parents[2]) / "shaders"


def main():
    count, side, style = scene.arguments()
    width, height = scene.WINDOW
    pygame.init()
    pygame.display.gl_set_attribute(pygame.GL_CONTEXT_MAJOR_VERSION, 3)
    pygame.display.gl_set_attribute(pygame.GL_CONTEXT_MINOR_VERSION, 3)
    pygame.display.gl_set_attribute(pygame.GL_CONTEXT_PROFILE_MASK, pygame.GL_CONTEXT_PROFILE_CORE)
    pygame.display.set_mode((width, height), pygame.OPENGL | pygame.DOUBLEBUF, vsync=0)
    ctx = moderngl.create_context()
    program = ctx.program(vertex_shader="#version 330\n" + (SHADERS / "unit.vert").read_text(),
                          fragment_shader="#version 330\n" + (SHADERS / "unit.frag").read_text())
    # Pixels to clip space, the origin at the bottom-left corner.
    vp = np.array([[2 / width, 0, 0, 0], [0, 2 / height, 0, 0], [0, 0, 1, 0], [-1, -1, 0, 1]], dtype="f4")
    program["VP"].write(vp.tobytes())
    program["MODEL"].write(np.eye(4, dtype="f4").tobytes())
    program["camPos"].value = (0.0, 0.0, 1000.0)

    texture = ctx.texture_array((side, side, 1), 4, scene.sprite_rgba(side))
    texture.build_mipmaps(0, 3)
    texture.filter = (moderngl.LINEAR_MIPMAP_LINEAR, moderngl.LINEAR)

    # Structure-of-arrays blocks, as the engine lays them out: corner offsets, positions,
    # texture coordinates, layers, normals.
    half = side / 2
    offsets = np.tile(np.array([-half, -half, 0, half, -half, 0, half, half, 0, -half, half, 0], "f4"), count)
    tex = np.tile(np.array([0, 1, 1, 1, 1, 0, 0, 0], "f4"), count)
    layers = np.zeros(4 * count, "f4")
    normals = np.tile(np.array([0, 0, 1], "f4"), 4 * count)
    data = np.concatenate([offsets, np.zeros(12 * count, "f4"), tex, layers, normals])
    positions = data[12 * count:24 * count].reshape(count, 4, 3)
    vbo = ctx.buffer(reserve=data.nbytes, dynamic=True)
    quad = np.array([0, 1, 2, 0, 2, 3], "u4")
    indices = (np.arange(count, dtype="u4")[:, None] * 4 + quad).ravel()
    ibo = ctx.buffer(indices.tobytes())
    n = count
    vao = ctx.vertex_array(program, [
        (vbo, "3f /v", "cornerOffset"),
    ], index_buffer=ibo, index_element_size=4, skip_errors=True)
    # Every attribute in its own block of the one buffer: bound by offset.
    vao.bind(0, "f", vbo, "3f", offset=0)
    vao.bind(1, "f", vbo, "3f", offset=12 * n * 4)
    vao.bind(2, "f", vbo, "2f", offset=24 * n * 4)
    vao.bind(3, "f", vbo, "1f", offset=32 * n * 4)
    vao.bind(4, "f", vbo, "3f", offset=36 * n * 4)

    xs, ys, vxs, vys = scene.start_state(count)
    x, y = np.array(xs, "f4"), np.array(ys, "f4")
    vx, vy = np.array(vxs, "f4"), np.array(vys, "f4")
    ctx.enable(moderngl.DEPTH_TEST)
    ctx.depth_func = "<="
    passes = (1, 0) if style == "two-pass" else (1,)

    def frame():
        pygame.event.pump()
        vx[(x + vx < 0) | (x + vx > width)] *= -1
        vy[(y + vy < 0) | (y + vy > height)] *= -1
        x[:] += vx
        y[:] += vy
        positions[:, :, 0] = x[:, None]
        positions[:, :, 1] = y[:, None]
        ctx.clear(64 / 255, 135 / 255, 45 / 255, 1.0, depth=1.0)
        # New storage every frame, as the engine asks for: no wait on the last frame's draws.
        vbo.orphan(data.nbytes)
        vbo.write(data)
        texture.use(0)
        for opaque_only in passes:
            program["onlyOpaqueParts"].value = opaque_only
            if opaque_only:
                ctx.disable(moderngl.BLEND)
            else:
                ctx.enable(moderngl.BLEND)
                ctx.blend_func = moderngl.SRC_ALPHA, moderngl.ONE_MINUS_SRC_ALPHA
            vao.render(moderngl.TRIANGLES)
        pygame.display.flip()

    scene.report(scene.time_frames(frame))
    pygame.quit()


if __name__ == "__main__":
    main()
