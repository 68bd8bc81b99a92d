"""Tests of the Python module: read, write and convert over libfilterhost."""
import os
import pathlib

import numpy as np
import pytest

import filterhost

EXAMPLES = pathlib.Path(os.environ.get("FILTERHOST_EXAMPLES", pathlib.Path(__file__).parents[2] / "examples"))
HAVE_ASSIMP = os.environ.get("FILTERHOST_HAVE_ASSIMP", "ON").upper() in ("ON", "1", "TRUE")


def test_read_gives_shapes_with_numpy_arrays():
    shapes = filterhost.read(str(EXAMPLES / "scene.json"))
    assert [s.name for s in shapes] == ["Cube", "Models", "Quarter cylinder"]
    cube, models, patch = shapes
    assert (cube.kind, cube.colour, cube.material) == ("mesh", (200, 40, 40), "Red plastic")
    assert cube.vertices.dtype == np.float32 and cube.vertices.shape == (8, 3)
    assert cube.vertices[0].tolist() == [-1, -1, -1]
    assert cube.faces.dtype == np.int32 and cube.faces.shape == (6, 4)
    assert cube.faces[0].tolist() == [0, 3, 2, 1]
    assert models.kind == "group" and [c.name for c in models.children] == ["Pyramid", "Details"]
    assert models.children[0].faces.shape == (6, 3)
    assert patch.kind == "patch"


def test_faces_of_mixed_sizes_are_one_array_each(tmp_path):
    vertices = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [2, 0, 0]])
    filterhost.write(str(tmp_path / "mixed.v3d"), [filterhost.Shape("M", vertices, [[0, 1, 2, 3], [1, 4, 2]])])
    (back,) = filterhost.read(str(tmp_path / "mixed.v3d"))
    assert [f.tolist() for f in back.faces] == [[0, 1, 2, 3], [1, 4, 2]]
    filterhost.write(str(tmp_path / "again.json"), [back])
    assert [f.tolist() for f in filterhost.read(str(tmp_path / "again.json"))[0].faces] == [[0, 1, 2, 3], [1, 4, 2]]


FORMATS = [".json", ".v3d"] + ([".obj", ".glb", ".ply"] if HAVE_ASSIMP else [])


@pytest.mark.parametrize("extension", FORMATS)
def test_write_then_read_back(tmp_path, extension):
    vertices = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], dtype=np.float64)
    plate = filterhost.Shape("Plate", vertices, np.array([[0, 1, 2], [0, 2, 3]]), colour=(10, 20, 30))
    path = tmp_path / ("plate" + extension)
    filterhost.write(str(path), [plate])
    (back,) = filterhost.read(str(path))
    assert back.vertices.shape == (4, 3)
    assert back.faces.shape == (2, 3)
    if extension in (".json", ".v3d"):
        np.testing.assert_array_equal(back.vertices, vertices.astype(np.float32))
        np.testing.assert_array_equal(back.faces, [[0, 1, 2], [0, 2, 3]])
        assert back.colour == (10, 20, 30)


def test_write_takes_lists_and_groups_of_meshes(tmp_path):
    shapes = filterhost.read(str(EXAMPLES / "scene.json"))
    meshes = [shapes[0], shapes[1]]  # a group's meshes are written too
    filterhost.write(str(tmp_path / "m.json"), meshes)
    # Shapes carry their material's name only: the document written has no materials.
    with pytest.warns(UserWarning, match='material "Red plastic" is not defined'):
        written = filterhost.read(str(tmp_path / "m.json"))
    assert [s.name for s in written] == ["Cube", "Pyramid", "Marker"]
    with pytest.raises(ValueError, match="write takes meshes"):
        filterhost.write(str(tmp_path / "p.json"), [shapes[2]])
    with pytest.raises(ValueError, match=r"\(N, 3\)"):
        filterhost.write(str(tmp_path / "bad.json"), [filterhost.Shape("X", np.zeros((2, 2)), [])])


def test_convert_and_formats_by_option(tmp_path):
    filterhost.convert(str(EXAMPLES / "scene.json"), str(tmp_path / "scene.v3d"))
    assert len(filterhost.read(str(tmp_path / "scene.v3d"))) == 3
    filterhost.convert(str(tmp_path / "scene.v3d"), str(tmp_path / "scene.bin"), to_format="json")
    assert len(filterhost.read(str(tmp_path / "scene.bin"), from_format="json")) == 3


def test_errors_carry_the_message_and_exit_status(tmp_path):
    with pytest.raises(filterhost.Error) as failure:
        filterhost.read(str(tmp_path / "absent.json"))
    assert failure.value.status == 1
    assert str(failure.value) == f"cannot read {tmp_path}/absent.json: No such file or directory"
    with pytest.raises(filterhost.UsageError) as usage:
        filterhost.convert(str(EXAMPLES / "scene.json"), str(tmp_path / "out.xyz"))
    assert usage.value.status == 2 and "unknown file type" in str(usage.value)
    assert not (tmp_path / "out.xyz").exists()
    with pytest.raises(filterhost.UsageError, match="vertex index out of range"):
        filterhost.write(str(tmp_path / "t.json"), [filterhost.Shape("T", np.zeros((3, 3)), [[0, 1, 3]])])
    assert not (tmp_path / "t.json").exists()


def test_warnings_are_python_warnings(tmp_path):
    (tmp_path / "a.json").write_text('{"shapes": [{"name": "A", "vertices": [[0,0,0]], "material": "Pine"}]}')
    with pytest.warns(UserWarning, match='material "Pine" is not defined by any document'):
        (shape,) = filterhost.read(str(tmp_path / "a.json"))
    assert shape.material == "Pine"
