"""The scene in pygame: the software blitter draws every sprite into the window's surface."""
import os

os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
import numpy as np  # noqa: E402
import pygame  # noqa: E402

import scene  # noqa: E402


def main():
    count, side, _ = scene.arguments()
    width, height = scene.WINDOW
    pygame.init()
    screen = pygame.display.set_mode((width, height))
    sprite = pygame.image.frombuffer(scene.sprite_rgba(side), (side, side), "RGBA").convert_alpha()
    xs, ys, vxs, vys = scene.start_state(count)
    x, y = np.array(xs), np.array(ys)
    vx, vy = np.array(vxs), np.array(vys)

    def frame():
        pygame.event.pump()
        screen.fill((64, 135, 45))
        vx[(x + vx < 0) | (x + vx > width)] *= -1
        vy[(y + vy < 0) | (y + vy > height)] *= -1
        x[:] += vx
        y[:] += vy
        # pygame's origin is the top-left corner; the scene's is the bottom-left.
        screen.blits([(sprite, (px, height - py)) for px, py in zip(x.tolist(), y.tolist())], doreturn=False)
        pygame.display.flip()

    scene.report(scene.time_frames(frame))
    pygame.quit()


if __name__ == "__main__":
    main()
